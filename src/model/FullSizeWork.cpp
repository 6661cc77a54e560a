/*
 * One mutex-guarded flag, shared by the whole process, marks the turn as taken; the constructor
 * waits for it to clear and the destructor clears it and wakes the waiters.
 */
#include "FullSizeWork.h"

#include "imaging/ValueTypes.h"

#include <condition_variable>
#include <mutex>

namespace pardella {

namespace {

std::mutex turnMutex;
std::condition_variable_any turnFreed;
bool turnTaken = false;

} // namespace

FullSizeWorkTurn::FullSizeWorkTurn(const QImage& image, std::stop_token stop)
{
    if (qint64(image.width()) * image.height() <= fullSizeWorkPixels)
        return;
    std::unique_lock lock(turnMutex);
    if (!turnFreed.wait(lock, stop, [] { return !turnTaken; }))
        throw CancellationError();
    turnTaken = true;
    held_ = true;
}

FullSizeWorkTurn::~FullSizeWorkTurn()
{
    // Small images never took the flag, so they must not clear another job's.
    if (!held_)
        return;
    {
        std::lock_guard lock(turnMutex);
        turnTaken = false;
    }
    turnFreed.notify_all();
}

} // namespace pardella
