// The editor model's status message as a floating capsule at the top centre of the window
// content. Each shown text hides itself after 3 seconds unless the text changed meanwhile;
// setting the same text again does not extend it.
#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QPropertyAnimation;
class QGraphicsOpacityEffect;

namespace pardella {

class PardellaViewModel;
class GlassCapsuleFrame;

class StatusBanner : public QWidget {
    Q_OBJECT
public:
    // Runs `fire` once after `delay` on the main thread (never after this banner is gone).
    using Delay = std::function<void(std::chrono::milliseconds delay, std::function<void()> fire)>;

    static constexpr std::chrono::milliseconds hideDelay{3000};
    static constexpr int topOffset = 10;

    // The banner covers `parent`, which it follows in size; it lets mouse events through.
    explicit StatusBanner(PardellaViewModel* model, QWidget* parent);

    // Replaces the timer, for tests.
    void setDelay(Delay delay) { delay_ = std::move(delay); }

    // Without animation the banner appears and leaves at once (for still snapshots).
    void setAnimated(bool animated) { animated_ = animated; }

    // The top of the area the banner is centred in (relative to the parent).
    void setContentTop(int y);

    bool isShowingText() const { return current_.has_value(); }
    QString shownText() const;
    GlassCapsuleFrame* capsule() const { return capsule_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onBannerChanged();
    void relayout();
    void animate(bool in);
    QPoint shownPosition() const;
    QPoint hiddenPosition() const;

    PardellaViewModel* model_;
    Delay delay_;
    std::optional<QString> current_;
    quint64 generation_ = 0;
    int contentTop_ = 0;
    bool animated_ = true;
    GlassCapsuleFrame* capsule_;
    QLabel* label_;
    QGraphicsOpacityEffect* opacity_;
    QPropertyAnimation* slide_;
    QPropertyAnimation* fade_;
};

} // namespace pardella
