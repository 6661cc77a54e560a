/*
 * Turns SIGTERM, SIGINT and SIGHUP into one ordinary callback. The handler writes a byte to one
 * end of a socket pair, and a notifier on the other end runs readSignals from the event loop. The
 * write end is process-wide, so one object at a time can hold the handlers.
 */
#include "QuitOnSignal.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace pardella {

namespace {

constexpr int handledSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// The writing end of the pair of the object that holds the handlers, -1 when none does.
std::atomic<int> signalWriteEnd{-1};

void onQuitSignal(int signalNumber)
{
    // The interrupted code may be about to read errno, which write() can change.
    const int savedErrno = errno;
    const int fd = signalWriteEnd.load();
    if (fd >= 0) {
        const char byte = char(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

QuitOnSignal::QuitOnSignal(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds_) != 0) {
        fds_[0] = fds_[1] = -1;
        return;
    }
    int none = -1;
    // Succeeds only from -1, so a second object closes its own pair and stays inactive.
    if (!signalWriteEnd.compare_exchange_strong(none, fds_[1])) {
        ::close(fds_[0]);
        ::close(fds_[1]);
        fds_[0] = fds_[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignal::readSignals);

    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(handledSignals[i], &action, &previous_[i]);
    active_ = true;
}

QuitOnSignal::~QuitOnSignal()
{
    if (!active_)
        return;
    // Handlers go back before the descriptors close; otherwise a late signal could write to a
    // closed or reused number.
    for (int i = 0; i < 3; ++i)
        ::sigaction(handledSignals[i], &previous_[i], nullptr);
    signalWriteEnd.store(-1);
    delete notifier_;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void QuitOnSignal::readSignals()
{
    char bytes[64];
    // Empties the non-blocking socket, since leftover bytes would activate the notifier again.
    while (::read(fds_[0], bytes, sizeof bytes) > 0) {
    }
    if (delivered_)
        return;
    delivered_ = true;
    if (onSignal_)
        onSignal_();
}

} // namespace pardella
