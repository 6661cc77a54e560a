/*
 * Shows the model's status text in a capsule that slides in from above and fades, then asks the
 * model to drop the text after the delay. Each change arrives in `onBannerChanged`, which updates
 * `current_`, lays the label out and starts the animation. The timer does not hide the capsule
 * itself: it clears the model's text, and the banner leaves when the model reports that.
 * `generation_` ties each timer to the text it was started for.
 */
#include "StatusBanner.h"

#include "ui/look/GlassCapsule.h"
#include "ui/look/Theme.h"
#include "model/PardellaViewModel.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace pardella {

namespace {
constexpr int sideMargin = 20;
constexpr int animationMs = 220;
} // namespace

StatusBanner::StatusBanner(PardellaViewModel* model, QWidget* parent) : QWidget(parent), model_(model)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    delay_ = [this](std::chrono::milliseconds delay, std::function<void()> fire) {
        // With `this` as the context object, Qt drops the pending call when the banner is
        // destroyed.
        QTimer::singleShot(delay, this, std::move(fire));
    };

    capsule_ = new GlassCapsuleFrame(QMargins(14, 8, 14, 8), this);
    label_ = new QLabel(capsule_);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    label_->setFont(theme::calloutFont());
    auto* layout = new QVBoxLayout(capsule_);
    // The margins move from the capsule to its layout. Qt adds a widget's own margins to those of
    // its layout, so keeping both would pad the label twice.
    layout->setContentsMargins(capsule_->contentsMargins());
    capsule_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);

    opacity_ = new QGraphicsOpacityEffect(capsule_);
    opacity_->setOpacity(0);
    capsule_->setGraphicsEffect(opacity_);
    slide_ = new QPropertyAnimation(capsule_, "pos", this);
    fade_ = new QPropertyAnimation(opacity_, "opacity", this);
    for (auto* animation : {slide_, fade_}) {
        animation->setDuration(animationMs);
        animation->setEasingCurve(QEasingCurve::InOutCubic);
    }
    // Both fades end here, but only after a fade-out is `current_` empty. Hiding any earlier would
    // cut the fade short.
    connect(fade_, &QPropertyAnimation::finished, this, [this] {
        if (!current_)
            capsule_->hide();
    });
    capsule_->hide();

    parent->installEventFilter(this);
    setGeometry(parent->rect());
    connect(model_, &PardellaViewModel::statusBannerChanged, this, &StatusBanner::onBannerChanged);
    // The signal reports later changes only, so a text the model already holds is picked up here.
    onBannerChanged();
}

QString StatusBanner::shownText() const { return current_.value_or(QString()); }

void StatusBanner::setContentTop(int y)
{
    contentTop_ = y;
    relayout();
}

bool StatusBanner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void StatusBanner::onBannerChanged()
{
    const std::optional<QString>& text = model_->statusBanner();
    if (!text) {
        if (current_) {
            current_.reset();
            // Outdates the timer still pending for the text that just went.
            ++generation_;
            animate(false);
        }
        return;
    }
    if (current_ && *current_ == *text)
        return; // the same message keeps its original count
    current_ = *text;
    // If A is shown as generation 1 and B replaces it one second later as 2, A's timer fires at
    // three seconds, finds 2 and does nothing; B goes at four seconds.
    const quint64 generation = ++generation_;
    label_->setText(*text);
    relayout();
    animate(true);

    QPointer<StatusBanner> self(this);
    const QString shown = *text;
    delay_(hideDelay, [self, generation, shown] {
        if (!self || self->generation_ != generation)
            return;
        if (self->model_->statusBanner() == shown)
            self->model_->setStatusBanner(std::nullopt);
    });
}

QPoint StatusBanner::shownPosition() const
{
    // The capsule widget includes room for its shadow, so the top shadow margin is taken off to
    // put the visible edge `topOffset` below the content top.
    return QPoint((width() - capsule_->width()) / 2, contentTop_ + topOffset - glassShadowMargins().top());
}

QPoint StatusBanner::hiddenPosition() const { return QPoint(shownPosition().x(), contentTop_ - capsule_->height()); }

void StatusBanner::relayout()
{
    // Long messages wrap within the content width.
    const QMargins frame = capsule_->layout()->contentsMargins(); // shadow room and padding
    const QMargins shadow = glassShadowMargins();
    const int padding = frame.left() + frame.right() - shadow.left() - shadow.right();
    const int maxLabel = width() - 2 * sideMargin - padding;
    const int natural = label_->fontMetrics().horizontalAdvance(label_->text()) + 2;
    // A short text gets its natural width, a long one wraps. With a width of 800 and a padding of
    // 28 the limit is 800 - 40 - 28 = 732; in a very narrow window it stops shrinking at 40.
    label_->setFixedWidth(std::min(natural, std::max(40, maxLabel)));
    capsule_->adjustSize();
    // A running slide sets the position itself, and a move from here would make the capsule jump.
    if (slide_->state() != QAbstractAnimation::Running)
        capsule_->move(current_ ? shownPosition() : hiddenPosition());
}

void StatusBanner::animate(bool in)
{
    slide_->stop();
    fade_->stop();
    if (!animated_) {
        opacity_->setOpacity(in ? 1.0 : 0.0);
        capsule_->move(in ? shownPosition() : hiddenPosition());
        capsule_->setVisible(in);
        raise();
        return;
    }
    // A capsule caught halfway through leaving goes on from its present place and opacity; only
    // one that was out of sight starts from above.
    const bool wasHidden = capsule_->isHidden() || opacity_->opacity() == 0;
    capsule_->show();
    raise();
    slide_->setStartValue(in && wasHidden ? hiddenPosition() : capsule_->pos());
    slide_->setEndValue(in ? shownPosition() : hiddenPosition());
    fade_->setStartValue(opacity_->opacity());
    fade_->setEndValue(in ? 1.0 : 0.0);
    slide_->start();
    fade_->start();
}

} // namespace pardella
