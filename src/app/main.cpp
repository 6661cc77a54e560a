#include "MainWindow.h"
#include "detection/TextRecognizer.h"
#include "render_mode/RenderModeSwitch.h"
#include "ui/look/Theme.h"

#include <QApplication>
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
    // The text recogniser's models load in the background while the window comes up, so the
    // first detection does not wait for them.
    pardella::prepareTextRecognition();

    pardella::theme::applyApplicationLook(app);
    pardella::PardellaApp pardellaApp;
    pardella::MainWindow window(pardellaApp);
    window.show();

    // Files named on the command line are open requests, handled once the window is up.
    const QStringList requests = pardella::openRequestArguments(QApplication::arguments());
    if (!requests.isEmpty())
        QTimer::singleShot(0, &window, [&window, requests] { window.openRequests(requests); });
    return app.exec();
}
