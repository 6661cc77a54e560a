#include "BackgroundStart.h"

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace pardella {

namespace {

struct Starts {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
};

// Kept for the life of the process: the wait at exit may run after static destructors.
Starts& starts()
{
    static Starts* s = new Starts;
    return *s;
}

void waitForRunningStarts()
{
    Starts& s = starts();
    std::unique_lock lock(s.mutex);
    // A start takes a second or two; never hold up the exit for long should one hang.
    s.done.wait_for(lock, std::chrono::seconds(30), [&] { return s.running == 0; });
}

} // namespace

void waitForBackgroundStartsAtExit() { std::atexit(waitForRunningStarts); }

bool startInBackground(std::function<void()> work)
{
    // With an application object the wait comes as it is destroyed, at the end of main and
    // before any exit-time cleanup at all; without one, at exit (libraries whose cleanup was
    // registered later, such as caches made during the start, may then still go first).
    static std::once_flag registered;
    std::call_once(registered, waitForBackgroundStartsAtExit);
    if (QCoreApplication::instance()) {
        static std::once_flag beforeExit;
        std::call_once(beforeExit, [] { qAddPostRoutine(waitForRunningStarts); });
    }
    Starts& s = starts();
    {
        std::lock_guard lock(s.mutex);
        ++s.running;
    }
    try {
        std::thread([work = std::move(work)] {
            try {
                work();
            } catch (...) {
                // Reported by whoever needs the result.
            }
            Starts& s = starts();
            {
                std::lock_guard lock(s.mutex);
                --s.running;
            }
            s.done.notify_all();
        }).detach();
        return true;
    } catch (const std::system_error&) {
        std::lock_guard lock(s.mutex);
        --s.running;
        return false;
    }
}

} // namespace pardella
