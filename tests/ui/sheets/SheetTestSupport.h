// Helpers shared by the tests of the two sheets.
#pragma once

#include "desktop/QtDesktopServices.h"
#include "model/PardellaViewModel.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pardella::testing {

// Turns the event loop until `done` holds; false when it still does not after `timeoutMs`.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Preferences that hold nothing and forget what is written.
class NullPreferences final : public PreferenceStore {
public:
    std::optional<QByteArray> readBytes(const QString&) override { return std::nullopt; }
    std::optional<QStringList> readStringList(const QString&) override { return std::nullopt; }
    bool writeBytes(const QString&, const QByteArray&) override { return true; }
    bool writeStringList(const QString&, const QStringList&) override { return true; }
    bool remove(const QString&) override { return true; }
};

// A model on the default services with empty preferences.
inline std::unique_ptr<PardellaViewModel> makeModel()
{
    ModelServices services;
    services.preferences = std::make_shared<NullPreferences>();
    return std::make_unique<PardellaViewModel>(withStandardServices(services));
}

// What a drag came to: whether the target took it on entering and on the drop, and the
// action the source is told to perform.
struct DragOutcome {
    bool entered = false;
    bool dropped = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// A drag that enters the target and is dropped there, as the desktop delivers it. With Shift
// held a file manager proposes to move the file.
inline DragOutcome dragOnto(QWidget* target, QMimeData* mime, Qt::DropActions offered = Qt::CopyAction,
                            Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    DragOutcome outcome;
    QDragEnterEvent enter(QPoint(10, 10), offered, mime, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &enter);
    outcome.entered = enter.isAccepted();
    if (!outcome.entered)
        return outcome;
    QDropEvent event(QPointF(10, 10), offered, mime, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &event);
    outcome.dropped = event.isAccepted();
    outcome.action = event.dropAction();
    return outcome;
}

inline void drop(QWidget* target, QMimeData* mime) { ASSERT_TRUE(dragOnto(target, mime).entered); }

// `widget`'s rectangle in the coordinates of its ancestor `top`.
inline QRect rectIn(const QWidget* widget, const QWidget* top)
{
    return QRect(widget->mapTo(top, QPoint(0, 0)), widget->size());
}

// The box of the pixels of `area` in `picture` that `selected` picks; empty when none.
inline QRect pixelBox(const QImage& picture, const QRect& area, const std::function<bool(QColor)>& selected)
{
    QRect box;
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (selected(picture.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

inline bool colourful(QColor c) { return c.hsvSaturation() > 90 && c.value() > 60; }
inline bool darkInk(QColor c) { return c.value() < 110; }

} // namespace pardella::testing
