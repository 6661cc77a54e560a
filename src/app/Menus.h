// The menu commands of the main window: file, edit, canvas and help. Each shortcut has one
// action; edit commands go to a focused text field first.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QAction;
class QMenuBar;
class QWidget;

namespace pardella {

class PardellaViewModel;

#ifndef PARDELLA_HELP_HOST
#define PARDELLA_HELP_HOST "pardella.app"
#endif

// The host of the help pages, set by the build.
inline const QString helpHost = QStringLiteral(PARDELLA_HELP_HOST);
inline const QString privacyPagePath = QStringLiteral("/pardella/privacy");
inline const QString supportPagePath = QStringLiteral("/pardella/support");
QUrl helpPageURL(const QString& path);

// Zoom commands of the canvas menu, from the zoom in effect.
double zoomedIn(double effectiveZoom);  // zoom * 1.25, at most 4.0
double zoomedOut(double effectiveZoom); // zoom / 1.25, at least 0.1
// (a zoom outside 0.1...4.0 comes back inside it)

enum class EditCommand { paste, copy, cut, selectAll, undo, deleteRegion };

// The text field, text editor or spin box that has the keyboard focus in the active window.
QWidget* focusedTextWidget();
// Sends the command to a text widget; false when `widget` is none or no text widget.
bool sendToTextWidget(EditCommand command, QWidget* widget);
// One edit command: the focused text widget takes it if there is one, else the editor
// model does what the command means for the image (nothing for cut and select all).
void performEditCommand(EditCommand command, PardellaViewModel& model, QWidget* focusedText);

struct MenuActions {
    QAction* openImage = nullptr;
    QAction* exportImage = nullptr;
    QAction* quit = nullptr;
    QAction* undo = nullptr;
    QAction* paste = nullptr;
    QAction* copy = nullptr;
    QAction* cut = nullptr;
    QAction* selectAll = nullptr;
    QAction* deleteRegion = nullptr;
    QAction* zoomIn = nullptr;
    QAction* zoomOut = nullptr;
    QAction* fitWindow = nullptr;
    QAction* privacyPolicy = nullptr;
    QAction* support = nullptr;
};

// Fills the menu bar of `window`. `model` gives the editor model (it may create it on first
// use); `openWebPage` shows a page in the default browser; `fitWindow`, when given, fits the
// image to the canvas (and recentres it) in place of only setting the zoom to fit.
MenuActions installMenus(QMenuBar* bar, QWidget* window, std::function<PardellaViewModel*()> model,
                         std::function<void(const QUrl&)> openWebPage, std::function<void()> fitWindow = {});

} // namespace pardella
