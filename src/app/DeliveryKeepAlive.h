// Keeps the program running while the editor model still has copies or exports in flight.
// Those tasks are never cancelled and deliver what the user asked for, so the window may
// close (or 退出 be chosen) while one encodes: the process then ends only once the last of
// them has written its file or filled the clipboard.
#pragma once

#include <QEventLoopLocker>
#include <QObject>

#include <memory>

namespace pardella {

class PardellaViewModel;

class DeliveryKeepAlive : public QObject {
    Q_OBJECT
public:
    explicit DeliveryKeepAlive(PardellaViewModel* model, QObject* parent = nullptr);

private:
    void follow();

    PardellaViewModel* model_;
    // Held while tasks are in flight: with it, closing the last window does not end the
    // event loop; letting it go ends the loop if no window is left by then.
    std::unique_ptr<QEventLoopLocker> lock_;
};

} // namespace pardella
