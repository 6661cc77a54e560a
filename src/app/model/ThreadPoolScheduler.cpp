#include "ThreadPoolScheduler.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace pardella {

ThreadPoolScheduler::ThreadPoolScheduler() : context_(std::make_unique<QObject>())
{
    utilityPool_.setMaxThreadCount(2);
    utilityPool_.setThreadPriority(QThread::LowPriority);
}

ThreadPoolScheduler::~ThreadPoolScheduler()
{
    userPool_.waitForDone();
    utilityPool_.waitForDone();
}

void ThreadPoolScheduler::run(Priority priority, std::function<void()> work, std::function<void()> done)
{
    // The application object outlives every pool, so the worker may post to it at any time;
    // the delivery itself checks on the main thread that this scheduler still exists.
    QPointer<QObject> context = context_.get();
    auto task = [work = std::move(work), done = std::move(done), context]() {
        work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done, context]() {
                if (context)
                    done();
            },
            Qt::QueuedConnection);
    };
    (priority == Priority::utility ? utilityPool_ : userPool_).start(std::move(task));
}

void ThreadPoolScheduler::after(std::chrono::milliseconds delay, std::function<void()> fire)
{
    QTimer::singleShot(delay, context_.get(), std::move(fire));
}

} // namespace pardella
