// Ending the program from outside as a normal quit. SIGTERM (a logout, `kill`, a service
// manager), SIGINT (Ctrl+C in the terminal that started it) and SIGHUP (that terminal closed)
// would otherwise end the process at once, losing an export still being encoded and leaving
// its temporary file behind. While one of these objects lives, such a signal instead calls
// `onSignal` on the thread that made the object, from its event loop, once; the caller closes
// the windows as the quit command does, and the program ends after its deliveries. Later
// signals are ignored (SIGKILL still ends it at once). The previous handlers come back when
// the object goes.
//
// The signal handler only writes a byte to a socket pair, the one thing safe to do there; the
// event loop reads it.
#pragma once

#include <QObject>

#include <functional>

#include <signal.h>

class QSocketNotifier;

namespace pardella {

class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(std::function<void()> onSignal, QObject* parent = nullptr);
    ~QuitOnSignal() override;

    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

    // Whether the handlers are in place (a socket pair could be made and no other object
    // holds them).
    bool isActive() const { return active_; }

private:
    void readSignals();

    std::function<void()> onSignal_;
    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction previous_[3] = {};
    bool active_ = false;
    bool delivered_ = false;
};

} // namespace pardella
