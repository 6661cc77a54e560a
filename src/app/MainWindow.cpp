#include "MainWindow.h"

#include "DeliveryKeepAlive.h"
#include "Menus.h"
#include "desktop/QtDesktopServices.h"
#include "model/PardellaViewModel.h"
#include "ui/canvas/CanvasView.h"
#include "ui/shell/ContentView.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QScreen>
#include <QUrl>

// Off by default; "pardella.open.info=true" in QT_LOGGING_RULES logs what each request opened.
Q_LOGGING_CATEGORY(lcOpenRequests, "pardella.open", QtWarningMsg)

namespace pardella {

PardellaApp::PardellaApp(ModelServices services)
    : desktop_(std::make_shared<QtDesktopServices>()), services_(std::move(services))
{
}
PardellaApp::~PardellaApp() = default;

PardellaViewModel* PardellaApp::viewModel()
{
    if (!viewModel_) {
        ModelServices services = services_;
        if (!services.desktop)
            services.desktop = desktop_;
        viewModel_ = std::make_unique<PardellaViewModel>(withStandardServices(std::move(services)));
        keepAlive_ = std::make_unique<DeliveryKeepAlive>(viewModel_.get());
    }
    return viewModel_.get();
}

void PardellaApp::setDialogParent(QWidget* window) { desktop_->setWindow(window); }

bool isTestHostEnvironment() { return qEnvironmentVariableIsSet("XCTestConfigurationFilePath"); }

MainWindow::MainWindow(PardellaApp& app, QWidget* parent) : QMainWindow(parent), app_(app)
{
    setWindowTitle(QStringLiteral("Pardella"));
    app_.setDialogParent(this);
    QWidget* content = nullptr;
    std::function<void()> fitWindow;
    if (isTestHostEnvironment()) {
        content = new QWidget(this);
    } else {
        auto* view = new ContentView(app_.viewModel(), this);
        // Fitting also brings a panned image back to the centre.
        fitWindow = [view] { view->canvas()->fitToWindow(); };
        // The toolbar comes on top of this room, not out of it.
        view->columns()->setMinimumSize(minimumContentWidth, minimumContentHeight);
        content = view;
        showsEditor_ = true;
    }
    setCentralWidget(content);

    PardellaApp* owner = &app_;
    actions_ = std::make_unique<MenuActions>(installMenus(
        menuBar(), this, [owner] { return owner->viewModel(); },
        [owner](const QUrl& url) { owner->desktop().openWebPage(url); }, fitWindow));

    if (const QScreen* display = screen())
        resize(initialWindowSize(display->availableGeometry().size()));
}

QSize initialWindowSize(QSize available)
{
    return available.isValid() && !available.isEmpty() ? MainWindow::comfortableSize.boundedTo(available)
                                                       : MainWindow::comfortableSize;
}

MainWindow::~MainWindow() = default;

void MainWindow::openRequests(const QStringList& pathsOrURLs)
{
    // The empty view of a test host has no editor to open files in, and creates none.
    if (!showsEditor_)
        return;
    for (const QString& request : pathsOrURLs) {
        // "file:" URLs as the desktop passes them, anything else is a path.
        const QUrl url = request.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)
                             ? QUrl(request)
                             : QUrl::fromLocalFile(QFileInfo(request).absoluteFilePath());
        PardellaViewModel* model = app_.viewModel();
        model->handleOpenURL(url);
        qCInfo(lcOpenRequests).noquote() << "opened" << url.toString() << "->" << model->statusBanner().value_or(QString());
    }
}

QStringList openRequestArguments(const QStringList& arguments)
{
    QStringList files;
    // The first entry is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--render-demo") || argument == QStringLiteral("--render-promo")) {
            ++i; // its folder
            continue;
        }
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        files << argument;
    }
    return files;
}

} // namespace pardella
