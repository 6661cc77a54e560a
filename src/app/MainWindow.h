// The application object and its one window: the editor model, created on first use and
// kept for the application's lifetime, and the window showing it with the menu commands.
#pragma once

#include "model/Services.h"

#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <memory>

namespace pardella {

class PardellaViewModel;
class QtDesktopServices;
struct MenuActions;

class DeliveryKeepAlive;

class PardellaApp {
public:
    // `services` are those of the editor model; empty members are the real ones (the
    // desktop's dialogs and clipboard, the thread pools, the user's preferences).
    explicit PardellaApp(ModelServices services = {});
    ~PardellaApp();

    // The editor model, created on the first call.
    PardellaViewModel* viewModel();
    bool hasViewModel() const { return viewModel_ != nullptr; }
    // Dialogs of the model's desktop open over this window.
    void setDialogParent(QWidget* window);
    QtDesktopServices& desktop() { return *desktop_; }

private:
    std::shared_ptr<QtDesktopServices> desktop_;
    ModelServices services_;
    std::unique_ptr<PardellaViewModel> viewModel_;
    std::unique_ptr<DeliveryKeepAlive> keepAlive_;
};

// True when the process runs as a test host: the window then shows an empty view.
bool isTestHostEnvironment();

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The least room for the canvas and the inspector below the toolbar.
    static constexpr int minimumContentWidth = 960;
    static constexpr int minimumContentHeight = 640;
    // The size a new window opens at, when the screen has room for it.
    static constexpr QSize comfortableSize{1280, 820};

    explicit MainWindow(PardellaApp& app, QWidget* parent = nullptr);
    ~MainWindow() override;

    const MenuActions& menuActions() const { return *actions_; }
    // Hands each file the desktop asks us to open to the editor model, in order; ignored
    // (no model is made) when the window shows the empty view of a test host.
    void openRequests(const QStringList& pathsOrURLs);

private:
    PardellaApp& app_;
    bool showsEditor_ = false;
    std::unique_ptr<MenuActions> actions_;
};

// Command-line arguments that name files to open (switches and their values left out).
QStringList openRequestArguments(const QStringList& arguments);

// The size a new window opens at on a screen with `available` room: the comfortable size,
// or the available room where the screen is smaller.
QSize initialWindowSize(QSize available);

} // namespace pardella
