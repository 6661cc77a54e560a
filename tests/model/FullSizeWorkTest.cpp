// Jobs on very large images take turns; everything else runs side by side.
#include "model/FullSizeWork.h"

#include "imaging/ValueTypes.h"

#include <QImage>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace pardella::testing {
namespace {

using namespace std::chrono_literals;

// Only the pixel count matters: one bit a pixel keeps the test small.
QImage imageOf(int width, int height) { return QImage(width, height, QImage::Format_Mono); }

TEST(FullSizeWork, LargeImagesTakeTurnsAndAWaitingJobCanBeStopped)
{
    const QImage large = imageOf(8000, 6001); // just over 48 MP
    const QImage small = imageOf(8000, 6000);

    {
        // Small images never wait, not even beside a large one.
        const FullSizeWorkTurn first(large);
        EXPECT_TRUE(first.holdsTurn());
        const FullSizeWorkTurn beside(small);
        EXPECT_FALSE(beside.holdsTurn());

        // A second large job waits until the first is done; stopped while waiting, it gives up.
        std::stop_source stop;
        std::atomic<bool> gaveUp = false;
        std::thread waiter([&] {
            try {
                const FullSizeWorkTurn second(large, stop.get_token());
            } catch (const CancellationError&) {
                gaveUp = true;
            }
        });
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(gaveUp);
        stop.request_stop();
        waiter.join();
        EXPECT_TRUE(gaveUp);
    }

    std::atomic<int> holding = 0;
    std::atomic<int> most = 0;
    std::vector<std::thread> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.emplace_back([&] {
            const FullSizeWorkTurn turn(large);
            most = std::max(most.load(), ++holding);
            std::this_thread::sleep_for(10ms);
            --holding;
        });
    for (std::thread& job : jobs)
        job.join();
    EXPECT_EQ(most, 1);
}

} // namespace
} // namespace pardella::testing
