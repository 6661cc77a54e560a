/*
 * Provides hand-painted controls: a switch, segments, chips, a spinner, a button and a shrinking
 * label, plus a slider with its own wheel rule. The painted ones read their state in paintEvent,
 * so state changes are followed by update(), or by updateGeometry() where the wanted size changes.
 * Paddings appear both in the size hints and in the painting and have to agree, or text is cut at
 * the ideal size. Selection in SegmentTrack and PresetChip is set from outside, not by the click.
 */
#include "WatermarkControls.h"

#include "ui/look/Theme.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QWheelEvent>
#include <QPainterPath>
#include <QStyleOption>

#include <cmath>

namespace pardella::controls {

namespace {

QColor textColor(const QWidget* w)
{
    QColor c = theme::primaryColor();
    if (!w->isEnabled())
        c = theme::withAlpha(c, 0.35);
    return c;
}

// A soft drop shadow under a rounded rectangle: a few widening translucent outlines.
void paintSoftShadow(QPainter& p, const QRectF& rect, qreal radius, qreal opacity, QPointF offset, qreal blur)
{
    p.save();
    p.setPen(Qt::NoPen);
    const int steps = 3;
    for (int i = steps; i >= 1; --i) {
        // Widest first. With blur 3 the shapes grow by 3, 2 and 1 in all, half on each side. They
        // overlap in the middle, where an opacity of 0.12, painted as three layers of 0.04, adds
        // up to about 0.115.
        const qreal grow = blur * i / steps;
        QColor c(0, 0, 0);
        c.setAlphaF(float(opacity / steps));
        p.setBrush(c);
        p.drawRoundedRect(rect.translated(offset).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), radius + grow / 2,
                          radius + grow / 2);
    }
    p.restore();
}

} // namespace

QFont controlFont(ControlSize size)
{
    switch (size) {
    case ControlSize::mini:
        return theme::font(9);
    case ControlSize::small:
        return theme::font(11);
    case ControlSize::regular:
        return theme::font(13);
    }
    return theme::font(13);
}

// ---------------------------------------------------------------------------
SwitchToggle::SwitchToggle(const QString& text, ControlSize size, QWidget* parent)
    : QAbstractButton(parent), size_(size), labelFont_(controlFont(size))
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SwitchToggle::setLabelFont(const QFont& font)
{
    labelFont_ = font;
    updateGeometry();
    update();
}

void SwitchToggle::setStretchLabel(bool stretch)
{
    stretch_ = stretch;
    setSizePolicy(stretch ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateGeometry();
}

QSize SwitchToggle::trackSize() const { return size_ == ControlSize::regular ? QSize(32, 18) : QSize(26, 15); }

QSize SwitchToggle::sizeHint() const
{
    const QFontMetrics fm(labelFont_);
    const QSize track = trackSize();
    // Label, gap of 8, track, and 2 spare. A label 60 wide in the regular size asks for 60 + 8 +
    // 32 + 2 = 102.
    return {fm.horizontalAdvance(text()) + 8 + track.width() + 2, std::max(fm.height(), track.height()) + 4};
}

QSize SwitchToggle::minimumSizeHint() const
{
    const QSize track = trackSize();
    return {track.width() + 2, sizeHint().height()};
}

void SwitchToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSize track = trackSize();
    const QFontMetrics fm(labelFont_);
    // The 10 is the gap and spare width of sizeHint, so at the ideal width the label fits exactly:
    // 102 - 32 - 10 = 60. The value may go negative and is clamped only for the text: at the
    // minimum width of 34 it is -8, which puts an unstretched track at 0 and keeps it inside the
    // widget.
    const int labelWidth = std::min(fm.horizontalAdvance(text()), width() - track.width() - 10);
    const qreal trackX = stretch_ ? width() - track.width() - 1 : labelWidth + 8;
    const QRectF trackRect(trackX, (height() - track.height()) / 2.0, track.width(), track.height());

    p.setFont(labelFont_);
    p.setPen(textColor(this));
    p.drawText(QRectF(0, 0, std::max(0, labelWidth), height()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(text(), Qt::ElideRight, std::max(0, labelWidth)));

    const qreal opacity = isEnabled() ? 1.0 : 0.45;
    QColor fill = isChecked() ? theme::accentColor() : theme::primaryAlpha(0.16);
    fill = theme::withAlpha(fill, opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const qreal r = trackRect.height() / 2;
    p.drawRoundedRect(trackRect, r, r);
    const qreal knob = trackRect.height() - 3;
    // A regular track gives a knob of 18 - 3 = 15, which starts 1.5 from the left end when off and
    // 32 - 1.5 - 15 = 15.5 from it when on.
    const qreal knobX = isChecked() ? trackRect.right() - 1.5 - knob : trackRect.left() + 1.5;
    const QRectF knobRect(knobX, trackRect.top() + 1.5, knob, knob);
    paintSoftShadow(p, knobRect, knob / 2, 0.12 * opacity, QPointF(0, 0.5), 1);
    p.setBrush(theme::withAlpha(QColor(Qt::white), opacity));
    p.drawEllipse(knobRect);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme::accentAlpha(0.5), 1.5));
        p.drawRoundedRect(trackRect.adjusted(-1, -1, 1, 1), r + 1, r + 1);
    }
}

// ---------------------------------------------------------------------------
SegmentButton::SegmentButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setFont(theme::captionFont());
    setCheckable(true);
    setAutoExclusive(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize SegmentButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 12, fm.height() + 8};
}

QSize SegmentButton::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(QStringLiteral("…")) + 8, fm.height() + 8};
}

void SegmentButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bottom edge is inset by 1 more than the top, leaving room for the shadow, which is
    // shifted down by 1.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    if (isChecked()) {
        paintSoftShadow(p, r, 5, 0.12, QPointF(0, 1), 1);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::controlBackgroundColor());
        p.drawRoundedRect(r, 5, 5);
    }
    if (hasFocus())
        paintFocusRing(p, r, 5);
    p.setPen(textColor(this));
    const QFontMetrics fm(font());
    p.drawText(rect().adjusted(3, 0, -3, 0), Qt::AlignCenter,
               fm.elidedText(text(), Qt::ElideRight, std::max(0, width() - 6)));
}

SegmentTrack::SegmentTrack(const QStringList& titles, QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto* segment = new SegmentButton(titles[i], this);
        row->addWidget(segment, 1);
        segments_.push_back(segment);
        // Qt toggles a checkable button before it emits clicked, so a click would mark a new
        // segment or clear the chosen one. The handler restores the mark first and emits
        // afterwards, so that a setSelectedIndex called by a receiver has the last word.
        connect(segment, &QAbstractButton::clicked, this, [this, i, segment] {
            // The selection follows the model, not the click.
            segment->setChecked(i == selected_);
            emit segmentClicked(i);
        });
    }
}

void SegmentTrack::setSelectedIndex(int index)
{
    // An index outside the list leaves no segment checked. setChecked does not emit clicked, so
    // this call does not come back as segmentClicked.
    selected_ = index;
    // Checked segments carry the selected state for assistive tools.
    for (int i = 0; i < int(segments_.size()); ++i)
        segments_[size_t(i)]->setChecked(i == index);
}

void SegmentTrack::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::primaryAlpha(0.08));
    p.drawRoundedRect(QRectF(rect()), 7, 7);
}

// ---------------------------------------------------------------------------
PresetChip::PresetChip(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setFont(theme::captionFont());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void PresetChip::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

QSize PresetChip::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 12, fm.height() + 10};
}

QSize PresetChip::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    // Unlike a segment, a chip does not cut its text with an ellipsis, so the minimum still holds
    // all of it and only gives up padding.
    return {fm.horizontalAdvance(text()) + 4, fm.height() + 10};
}

void PresetChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (selected_) {
        p.setBrush(theme::accentAlpha(0.13));
        p.setPen(QPen(theme::accentAlpha(0.45), 1));
    } else {
        p.setBrush(theme::primaryAlpha(isDown() ? 0.10 : 0.045));
        p.setPen(Qt::NoPen);
    }
    p.drawRoundedRect(r, 7, 7);
    if (hasFocus())
        paintFocusRing(p, r, 7);
    p.setPen(textColor(this));
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---------------------------------------------------------------------------
void paintBusySpinner(QPainter& painter, const QRectF& rect, const QColor& color, int step)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(rect.width(), rect.height());
    painter.translate(rect.center());
    const qreal inner = side * 0.25;
    const qreal outer = side * 0.48;
    QPen pen(color, std::max(1.0, side / 9));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < 12; ++i) {
        // Adding 12 keeps the remainder from being negative: spoke 0 at step 3 gives 9. Dividing
        // by 13 below leaves the faintest spoke, age 11, at 2/13 of the colour's alpha instead of
        // invisible.
        const int age = (i - step + 12) % 12; // 0: the leading spoke
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * (1.0 - age / 13.0)));
        pen.setColor(c);
        painter.setPen(pen);
        // Spoke 0 points up and the rest follow clockwise, 30 degrees apart; the cosine is negated
        // because y grows downwards.
        const qreal angle = i * M_PI / 6;
        painter.drawLine(QPointF(std::sin(angle) * inner, -std::cos(angle) * inner),
                         QPointF(std::sin(angle) * outer, -std::cos(angle) * outer));
    }
    // The translation and pen must not leak: PanelButton goes on to draw its title with the same
    // painter.
    painter.restore();
}

BusySpinner::BusySpinner(int side, QWidget* parent) : QWidget(parent), side_(side)
{
    setFixedSize(side, side);
    // Twelve steps of 83 ms make one turn in about a second.
    timer_.setInterval(83);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 12;
        update();
    });
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBusySpinner(p, QRectF(rect()), theme::secondaryColor(), step_);
}

void BusySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer runs only while the widget is shown, so a hidden spinner causes no wake-ups; step_
    // is kept and the turn resumes where it stopped.
    timer_.start();
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timer_.stop();
}

// ---------------------------------------------------------------------------
PanelButton::PanelButton(const QString& title, ControlSize size, bool prominent, QWidget* parent)
    : QAbstractButton(parent), title_(title), size_(size), prominent_(prominent)
{
    // The title is kept in title_ and not in the button's text(), so assistive tools need the name
    // set here and again in setTitle.
    setAccessibleName(title);
    setFont(controlFont(size));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    timer_.setInterval(83);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 12;
        update();
    });
}

void PanelButton::setTitle(const QString& title)
{
    if (title_ == title)
        return;
    title_ = title;
    setAccessibleName(title);
    updateGeometry();
    update();
}

void PanelButton::setBusy(bool busy)
{
    // Returning early keeps a repeated call from restarting the timer's interval. Being busy does
    // not disable the button here.
    if (busy_ == busy)
        return;
    busy_ = busy;
    if (busy)
        timer_.start();
    else
        timer_.stop();
    updateGeometry();
    update();
}

void PanelButton::setElideText(bool elide)
{
    elide_ = elide;
    updateGeometry();
}

int PanelButton::controlHeight() const
{
    switch (size_) {
    case ControlSize::mini:
        return 16;
    case ControlSize::small:
        return 20;
    case ControlSize::regular:
        return 24;
    }
    return 24;
}

int PanelButton::spinnerSide() const { return size_ == ControlSize::regular ? 12 : 10; }

QSize PanelButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    // The rounding up and the extra 1 absorb fractional text widths; 16 and 12 are twice the side
    // paddings of paintEvent. A regular title of 50.4 asks for 51 + 1 + 16 = 68.
    int w = int(std::ceil(fm.horizontalAdvance(title_))) + 1 + (size_ == ControlSize::mini ? 12 : 16);
    if (busy_)
        w += spinnerSide() + 5;
    return {w, controlHeight()};
}

QSize PanelButton::minimumSizeHint() const
{
    if (!elide_)
        return sizeHint();
    return {controlHeight() * 2, controlHeight()};
}

void PanelButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBorderedButtonBody(p, *this, size_ == ControlSize::mini ? 4 : 5, prominent_);
    const QColor fg = prominent_ ? theme::prominentLook(isEnabled()).text : theme::primaryColor();

    const QFontMetricsF fm(font());
    const int pad = size_ == ControlSize::mini ? 6 : 8;
    const int spin = busy_ ? spinnerSide() + 5 : 0;
    // At the ideal width of 68 the room is 68 - 16 + 1 = 53, so a title of 50.4 is drawn whole.
    const qreal room = std::max(0, width() - 2 * pad - spin) + 1.0;
    const QString shown = fm.horizontalAdvance(title_) <= room ? title_ : fm.elidedText(title_, Qt::ElideRight, room);
    const qreal contentWidth = spin + fm.horizontalAdvance(shown);
    // Spinner and title are centred as one group. Busy, the same button is 85 wide: the content
    // takes 17 + 50.4 = 67.4, so the spinner starts at 8.8 and the title at 25.8.
    qreal x = (width() - contentWidth) / 2.0;
    if (busy_) {
        paintBusySpinner(p, QRectF(x, (height() - spinnerSide()) / 2.0, spinnerSide(), spinnerSide()), fg, step_);
        x += spin;
    }
    p.setPen(fg);
    p.drawText(QRectF(x, 0, fm.horizontalAdvance(shown) + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

// ---------------------------------------------------------------------------
FittingLabel::FittingLabel(QWidget* parent) : QLabel(parent)
{
    // paintEvent measures and draws the string as it stands, so markup must not be interpreted
    // when the size hint is computed.
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize FittingLabel::minimumSizeHint() const { return {10, sizeHint().height()}; }

void FittingLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont f = font();
    // pixelSize() is -1 for a font set in points; QFontInfo then gives the size in pixels.
    const int full = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    QString shown = text();
    // Tries one pixel smaller at a time. A full size of 13 has its floor at ceil(9.75) = 10, so
    // 13, 12, 11 and 10 are tried, and only a text too wide at 10 is cut with an ellipsis. The
    // font keeps the last size tried, which is the one used for drawing.
    for (int size = full; size >= 1; --size) {
        f.setPixelSize(size);
        const QFontMetricsF fm(f);
        if (fm.horizontalAdvance(shown) <= width() + 0.5)
            break;
        if (size <= int(std::ceil(full * 0.75))) {
            shown = fm.elidedText(shown, Qt::ElideRight, width());
            break;
        }
    }
    p.setFont(f);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(rect(), int(alignment()) | Qt::TextSingleLine, shown);
}

// ---------------------------------------------------------------------------
FocusWheelSlider::FocusWheelSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    // Never WheelFocus: a wheel turned over the slider must not take the focus either.
    setFocusPolicy(Qt::StrongFocus);
}

void FocusWheelSlider::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        // An ignored wheel event goes on to the parent, so a scroll area around the slider can
        // scroll instead of the value changing.
        event->ignore();
        return;
    }
    QSlider::wheelEvent(event);
}

} // namespace pardella::controls
