// Copies and exports still encoding when the window goes away are delivered before the
// program ends.
#include "../model/ModelFakes.h"

#include "app/MainWindow.h"
#include "desktop/QuitOnSignal.h"
#include "model/PardellaViewModel.h"

#include "Fixtures.h"

#include <QApplication>
#include <QImageReader>
#include <QTimer>

#include <signal.h>

using namespace pardella;
using namespace pardella::testing;

TEST(Shutdown, CopiesAndExportsInFlightAreDeliveredAfterTheWindowGoes)
{
    enum class Action { exportFile, copy };
    // A terminating signal (logout, kill, Ctrl+C) ends the program as the quit command does.
    enum class Ending { close, destroy, terminateSignal, interruptSignal };
    const std::pair<Action, Ending> cases[] = {{Action::exportFile, Ending::close},
                                               {Action::exportFile, Ending::destroy},
                                               {Action::copy, Ending::close},
                                               {Action::exportFile, Ending::terminateSignal},
                                               {Action::copy, Ending::interruptSignal}};
    // Twelve million pixels take long enough to encode that the work is still running when the
    // window goes. It is built once, as the cases only read it.
    const QImage large = gradientImage(4000, 3000);
    for (const auto& [action, ending] : cases) {
        // Tens give the action and units the ending, so a failure traced as 13 is a copy ended by
        // the interrupt signal.
        SCOPED_TRACE(int(action) * 10 + int(ending));
        TempDir dir;
        auto desktop = std::make_shared<FakeDesktop>();
        // Answers the save dialog in advance, so the export needs no user.
        desktop->saveAnswer = dir.file(QStringLiteral("Pardella-已打码.png"));
        ModelServices services;
        services.desktop = desktop;
        services.preferences = std::make_shared<MemoryPreferences>();
        PardellaApp app(services);
        // Held by pointer so that the destroy case can delete the window from inside the event
        // loop.
        auto window = std::make_unique<MainWindow>(app);
        window->show();
        QuitOnSignal quitOnSignal([] { QApplication::closeAllWindows(); });
        ASSERT_TRUE(quitOnSignal.isActive());

        // Belongs to the app and not to the window, so it can still be asked after the loop, when
        // the window may be destroyed.
        PardellaViewModel* model = app.viewModel();
        model->applyLoadedImage(LoadedImage{large, 1, {}, std::nullopt});
        if (action == Action::exportFile)
            model->exportCleanImage();
        else
            model->copyCleanImage();
        // If the work had already finished, the case would pass without testing delivery at
        // shutdown.
        ASSERT_TRUE(model->isWorkingOnExport()) << "the encoding must still be running";

        // The program's event loop, in which the window goes at once: the loop ends by itself
        // once nothing holds it any more.
        QTimer::singleShot(0, qApp, [&window, ending = ending] {
            switch (ending) {
            case Ending::close:
                window->close();
                break;
            // Deletes the window directly, without going through close().
            case Ending::destroy:
                window.reset();
                break;
            case Ending::terminateSignal:
                ::raise(SIGTERM);
                ::raise(SIGTERM); // a second one changes nothing
                break;
            case Ending::interruptSignal:
                ::raise(SIGINT);
                break;
            }
        });
        // Turns a loop that never ends into a failure: after 30 seconds exec() returns 2 instead
        // of the expected 0.
        QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(2); });
        EXPECT_EQ(QApplication::exec(), 0);

        EXPECT_FALSE(model->isWorkingOnExport());
        if (action == Action::exportFile) {
            // Decoding the whole file, rather than checking that it exists, also catches an export
            // cut off halfway.
            QImageReader reader(*desktop->saveAnswer);
            const QImage written = reader.read();
            EXPECT_EQ(written.size(), large.size()) << reader.errorString().toStdString();
        } else {
            // Makes sure the entry exists before it is looked up and decoded.
            ASSERT_EQ(desktop->clipboard.count(pngClipboardType), 1u);
            EXPECT_EQ(QImage::fromData(desktop->clipboard[pngClipboardType]).size(), large.size());
        }
    }
}
