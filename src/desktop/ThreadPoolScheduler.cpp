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
    // Threads once made are kept: a pool that ends idle threads makes them again later, and
    // a task whose thread cannot be made then (memory taken by a huge image) is never run.
    userPool_.setExpiryTimeout(-1);
    utilityPool_.setExpiryTimeout(-1);
}

ThreadPoolScheduler::~ThreadPoolScheduler()
{
    userPool_.waitForDone();
    utilityPool_.waitForDone();
}

void ThreadPoolScheduler::run(Priority priority, std::function<void()> work, std::function<void()> done)
{
    // The application object outlives every pool, so the worker may post to it at any time;
    // the delivery checks on the main thread that this scheduler still exists. The
    // main-thread part is shared, never copied, on the worker.
    QPointer<QObject> context = context_.get();
    auto finish = std::make_shared<const std::function<void()>>(std::move(done));
    auto task = [work = std::move(work), finish = std::move(finish), context]() {
        work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [finish, context]() {
                if (context)
                    (*finish)();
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
