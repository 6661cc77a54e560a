// Background work on two thread pools (a lower-priority one for size estimates), results
// and timers delivered through the main thread's event loop.
#pragma once

#include "model/Services.h"

#include <QObject>
#include <QThreadPool>

#include <memory>

namespace pardella {

class ThreadPoolScheduler final : public Scheduler {
public:
    // Create on the main thread.
    ThreadPoolScheduler();
    ~ThreadPoolScheduler() override; // waits for running work

    void run(Priority priority, std::function<void()> work, std::function<void()> done) override;
    void after(std::chrono::milliseconds delay, std::function<void()> fire) override;

private:
    QThreadPool userPool_;
    QThreadPool utilityPool_;
    std::unique_ptr<QObject> context_; // main-thread receiver of results and timers
};

} // namespace pardella
