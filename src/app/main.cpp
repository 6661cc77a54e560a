#include "MainWindow.h"
#include "desktop/QuitOnSignal.h"
#include "desktop/SingleInstance.h"
#include "detection/TextRecognizer.h"
#include "render_mode/RenderModeSwitch.h"
#include "ui/look/Theme.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

int main(int argc, char** argv)
{
    // ---- Render mode -----------------------------------------------------------------
    // The "--render-demo" / "--render-promo" switch is examined here, before any window
    // exists; when it starts a pipeline, the program runs that and never reaches the window
    // below. It comes before the QApplication, which needs the raw arguments and the
    // platform choice (offscreen unless one is set).
    if (const auto code = pardella::render::runRenderModeIfRequested(argc, argv))
        return *code;
    // ---------------------------------------------------------------------------------

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pardella"));
    QApplication::setOrganizationName(QStringLiteral("Pardella"));
    QGuiApplication::setDesktopFileName(QStringLiteral("pardella"));

    // Files named on the command line are open requests. One window serves them all: when
    // this user's window already runs, they go to it and this start ends here.
    const QStringList requests = pardella::openRequestArguments(QApplication::arguments());
    pardella::SingleInstance instance;
    if (const auto code = instance.handOverOrServe(requests))
        return *code;

    // The text recogniser's models load in the background while the window comes up, so the
    // first detection does not wait for them.
    pardella::prepareTextRecognition();

    pardella::theme::applyApplicationLook(app);
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("pardella")));
    pardella::PardellaApp pardellaApp;
    pardella::MainWindow window(pardellaApp);
    window.show();
    instance.setReceiver(&window, [&window](const QStringList& paths) { window.openRequests(paths); });

    // Ended from outside (logout, kill, Ctrl+C or a closed terminal): quit as 退出 does, so
    // copies and exports still encoding are delivered before the process ends.
    pardella::QuitOnSignal quitOnSignal([] { QApplication::closeAllWindows(); });

    // This start's own files, handled once the window is up.
    if (!requests.isEmpty())
        QTimer::singleShot(0, &window, [&window, requests] { window.openRequests(requests); });
    return app.exec();
}
