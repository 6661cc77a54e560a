/*
 * Shows a pill with a turning spinner and one line of text while the model is rendering or working
 * on an export, and hides itself otherwise. Both model signals lead to refresh(), which takes text
 * and visibility from the model's current state and emits layoutChanged() when either changes. The
 * timer runs between show and hide events and steps phase_, which paintEvent() hands to the
 * spinner.
 */
#include "ProgressCapsule.h"

#include "CanvasPainting.h"
#include "ui/look/GlassCapsule.h"
#include "ui/look/Theme.h"

#include "model/PardellaViewModel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace pardella {

namespace {

constexpr int spinnerSide = 14;
constexpr int spacing = 7;
constexpr int paddingH = 12;
constexpr int paddingV = 6;

QFont capsuleFont() { return theme::font(theme::captionSize, QFont::Medium); }

} // namespace

ProgressCapsule::ProgressCapsule(PardellaViewModel* model, QWidget* parent)
    : QWidget(parent), model_(model), timer_(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // Twelve phases of 80 ms make one full turn take 960 ms.
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 1) % 12;
        update();
    });
    connect(model_, &PardellaViewModel::isRenderingChanged, this, &ProgressCapsule::refresh);
    connect(model_, &PardellaViewModel::isWorkingOnExportChanged, this, &ProgressCapsule::refresh);
    refresh();
}

void ProgressCapsule::refresh()
{
    const bool busy = model_->isRendering() || model_->isWorkingOnExport();
    // Export wins when both jobs run; when neither runs, the text falls back to the rendering one,
    // even though the capsule is about to hide.
    const QString text = model_->isWorkingOnExport() ? QStringLiteral("正在生成成品…") : QStringLiteral("正在渲染效果…");
    if (text != text_) {
        text_ = text;
        updateGeometry();
        update();
        emit layoutChanged();
    }
    // isVisibleTo() ignores whether the parent itself is shown, so a busy capsule in a hidden
    // parent does not count as changed on each refresh.
    if (busy != isVisibleTo(parentWidget())) {
        setVisible(busy);
        emit layoutChanged();
    }
}

QSize ProgressCapsule::sizeHint() const
{
    const QFontMetricsF metrics(capsuleFont());
    const QMargins m = glassShadowMargins();
    // A text 80 wide gives 12 + 14 + 7 + 80 + 12 = 125 plus the shadow margins; paintEvent() lays
    // out spinner and text by the same sums.
    const qreal width = paddingH + spinnerSide + spacing + metrics.horizontalAdvance(text_) + paddingH + m.left() +
                        m.right();
    const qreal height = std::max<qreal>(spinnerSide, metrics.height()) + 2 * paddingV + m.top() + m.bottom();
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QRect ProgressCapsule::capsuleRect() const { return rect().marginsRemoved(glassShadowMargins()); }

// While the widget is hidden this only stores the flag, which showEvent() reads before it starts
// the timer.
void ProgressCapsule::setAnimated(bool animated)
{
    animated_ = animated;
    if (!animated)
        timer_->stop();
    else if (isVisible())
        timer_->start();
}

void ProgressCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    paintGlassCapsule(painter, capsule, -1, &shadowCache_);
    const QRectF spinner(capsule.left() + paddingH, capsule.center().y() - spinnerSide / 2.0, spinnerSide, spinnerSide);
    canvas::paintSpinner(painter, spinner, phase_, theme::secondaryColor());
    painter.setPen(theme::primaryColor());
    painter.setFont(capsuleFont());
    const QRectF textRect(spinner.right() + spacing, capsule.top(), capsule.right() - paddingH - spinner.right() - spacing,
                          capsule.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text_);
}

void ProgressCapsule::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (animated_)
        timer_->start();
}

void ProgressCapsule::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timer_->stop();
}

} // namespace pardella
