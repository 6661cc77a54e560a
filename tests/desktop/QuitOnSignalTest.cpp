// Terminating signals turned into one call from the event loop while the object lives, and
// the previous handlers back afterwards.
#include "desktop/QuitOnSignal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <signal.h>

namespace pardella {
namespace {

void waitForEvents(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(QuitOnSignal, SignalsCallOnceFromTheEventLoopAndThePreviousHandlersReturn)
{
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        struct sigaction before = {};
        ASSERT_EQ(::sigaction(signalNumber, nullptr, &before), 0);
        int calls = 0;
        {
            QuitOnSignal quit([&calls] { ++calls; });
            ASSERT_TRUE(quit.isActive());
            // Only one object holds the handlers at a time.
            QuitOnSignal second([] { FAIL() << "the second object must not be called"; });
            EXPECT_FALSE(second.isActive());

            ::raise(signalNumber);
            EXPECT_EQ(calls, 0) << "called from the handler itself, not from the event loop";
            waitForEvents(100);
            EXPECT_EQ(calls, 1);
            ::raise(signalNumber);
            waitForEvents(100);
            EXPECT_EQ(calls, 1) << "later signals are ignored";
        }
        struct sigaction after = {};
        ASSERT_EQ(::sigaction(signalNumber, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
    // With no object any more a new one may take the handlers.
    EXPECT_TRUE(QuitOnSignal([] {}).isActive());
}

} // namespace
} // namespace pardella
