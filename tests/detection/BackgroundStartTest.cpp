// A process never ends while an engine or model start is still running on its own thread.
#include "detection/BackgroundStart.h"

#include "Fixtures.h"

#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace pardella::testing {
namespace {

TEST(BackgroundStart, TheProcessWaitsForRunningStartsWhenItExits)
{
    TempDir dir;
    const QString marker = dir.file(QStringLiteral("finished"));
    EXPECT_EXIT(
        {
            startInBackground([marker] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                writeFile(marker, "done");
            });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(QFile::exists(marker));
}

} // namespace
} // namespace pardella::testing
