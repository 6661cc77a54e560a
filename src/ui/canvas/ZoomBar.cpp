/*
 * Builds the floating zoom bar from custom-painted buttons, a checkbox and a size label, and keeps
 * it in step with the model. Zoom clicks and menu choices leave as signals, while comparing and
 * the overlay switch are written straight to the model. The way back runs through the model's
 * change signals into the refresh methods, which touch a widget only when its value differs and
 * emit layoutChanged() when a text, and so the bar's width, changes. CompareButton turns raw mouse
 * events into a single held or not held state, and its highlight follows the model rather than the
 * press.
 */
#include "ZoomBar.h"

#include "CanvasGeometry.h"
#include "CanvasPainting.h"
#include "ui/look/GlassCapsule.h"
#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"

#include "model/PardellaViewModel.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace pardella {

namespace {

constexpr int controlHeight = 25;

QFont barFont() { return theme::font(theme::captionSize); }

// Half the height as radius gives round ends, 12.5 for a control 25 high. The painter is left
// without a pen, so callers set one before they draw text.
void paintCapsuleFill(QPainter& painter, const QRectF& rect, const QColor& fill)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
}

// A plain button on a faint capsule: a symbol alone (25 x 25), or a text followed by a small
// chevron (the zoom menu's label).
class CapsuleButton final : public QToolButton {
public:
    CapsuleButton(QString symbol, QString text, QWidget* parent) : QToolButton(parent), symbol_(std::move(symbol))
    {
        setText(text);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        setAutoRaise(true);
    }

    QSize sizeHint() const override
    {
        if (text().isEmpty())
            return QSize(controlHeight, controlHeight);
        const QFontMetricsF metrics(barFont());
        // Left padding, text, gap, chevron and right padding: a text 30 wide gives 8 + 30 + 4 + 11
        // + 8 = 61. paintEvent() repeats these numbers, so change both together.
        return QSize(int(std::ceil(8 + metrics.horizontalAdvance(text()) + 4 + 11 + 8)), controlHeight);
    }
    // Keeps a layout from squeezing the button below the width its text and chevron need.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Replaces QToolButton's own painting completely, including its menu arrow, which is why the
    // chevron is drawn by hand. An empty text selects the form with a symbol alone, inset by 5 to
    // 15 x 15.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintCapsuleFill(painter, QRectF(rect()), theme::primaryAlpha(isDown() ? 0.16 : 0.07));
        const QColor ink = isEnabled() ? theme::primaryColor() : theme::primaryAlpha(0.35);
        if (text().isEmpty()) {
            paintSymbol(painter, QRectF(rect()).adjusted(5, 5, -5, -5), symbol_, ink);
            return;
        }
        const QFontMetricsF metrics(barFont());
        const qreal textWidth = metrics.horizontalAdvance(text());
        painter.setFont(barFont());
        painter.setPen(ink);
        painter.drawText(QRectF(8, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         text());
        paintSymbol(painter, QRectF(8 + textWidth + 4, (height() - 11) / 2.0, 11, 11), QStringLiteral("chevron.down"),
                    ink);
    }

private:
    QString symbol_;
};

QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedSize(1, 18);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, theme::separatorColor());
    line->setPalette(p);
    return line;
}

} // namespace

// ---------------------------------------------------------------------------
// CompareButton

CompareButton::CompareButton(QWidget* parent) : QAbstractButton(parent)
{
    setText(QStringLiteral("按住对比原图"));
    setToolTip(QStringLiteral("按住查看原图"));
    setFocusPolicy(Qt::NoFocus);
}

// Changes the look only; the pressing state is separate and is not touched here.
void CompareButton::setHighlighted(bool highlighted)
{
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    update();
}

QSize CompareButton::sizeHint() const
{
    const QFontMetricsF metrics(barFont());
    // The symbol is 13 wide with 9 before it and 4 after it, so the text starts at 26, as in
    // paintEvent().
    return QSize(int(std::ceil(9 + 13 + 4 + metrics.horizontalAdvance(text()) + 9)), controlHeight);
}

void CompareButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor orange = canvas::systemOrange();
    paintCapsuleFill(painter, QRectF(rect()), highlighted_ ? theme::withAlpha(orange, 0.23) : theme::primaryAlpha(0.09));
    const QColor ink = highlighted_ ? orange : theme::primaryColor();
    paintSymbol(painter, QRectF(9, (height() - 13) / 2.0, 13, 13), QStringLiteral("eye"), ink);
    painter.setFont(barFont());
    painter.setPen(ink);
    painter.drawText(QRectF(9 + 13 + 4, 0, width() - 9 - 13 - 4, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

// The one place that changes pressing_. The early return makes pressingChanged() fire once per
// real change, so the handlers below may call it with false as often as they like.
void CompareButton::setPressing(bool pressing)
{
    if (pressing_ == pressing)
        return;
    pressing_ = pressing;
    emit pressingChanged(pressing);
}

// Does not call the base class, so a mouse press neither sets the button down nor leads to
// clicked(). Other buttons are ignored and go on to the parent widget.
void CompareButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    tracking_ = true;
    pressPoint_ = event->position();
    setPressing(true);
    event->accept();
}

void CompareButton::mouseMoveEvent(QMouseEvent* event)
{
    // Distance is measured in a straight line from the press point. With the limit of 10, a move
    // by (8, 6) is exactly 10 and still holds, while (9, 6) is about 10.8 and ends the hold.
    // Moving back does not resume it, because only a new press sets the state to true.
    if (tracking_ && pressing_ && QLineF(pressPoint_, event->position()).length() > canvas::compareMaxDistance)
        setPressing(false); // stays off until the button is released
    event->accept();
}

void CompareButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button while the left one is held must not end the comparison.
    if (event->button() == Qt::LeftButton) {
        tracking_ = false;
        setPressing(false);
    }
    event->accept();
}

// A button hidden in the middle of a hold may not get the release, so the hold ends here;
// otherwise the model would stay in comparison.
void CompareButton::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    tracking_ = false;
    setPressing(false);
}

void CompareButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // Qt does not deliver mouse events to a disabled widget, so the release that would end the
    // hold could be lost.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        tracking_ = false;
        setPressing(false);
    }
}

// Covers the ways a hold can end without a release: the mouse grab is taken away or the window
// loses activation. The event still goes on to the base class.
bool CompareButton::event(QEvent* event)
{
    if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate) {
        tracking_ = false;
        setPressing(false);
    }
    return QAbstractButton::event(event);
}

// ---------------------------------------------------------------------------
// ZoomBar

ZoomBar::ZoomBar(PardellaViewModel* model, QWidget* parent) : QWidget(parent), model_(model)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    // The shadow margins are added to the inner padding, so the controls lie inside capsuleRect()
    // and not in the shadow's room.
    row->setContentsMargins(glassShadowMargins() + QMargins(12, 8, 12, 8));
    row->setSpacing(6);
    // The bar always takes the size its layout asks for, so it grows and shrinks with the zoom
    // title and the size text.
    row->setSizeConstraint(QLayout::SetFixedSize);

    zoomOut_ = new CapsuleButton(QStringLiteral("minus.magnifyingglass"), QString(), this);
    zoomOut_->setToolTip(QStringLiteral("缩小"));
    // Zoom 0 stands for fitting the image, as the menu entry with the same label shows. This title
    // holds until refreshZoom() runs at the end of the constructor.
    auto* menuButton = new CapsuleButton(QString(), canvas::zoomLabel(0), this);
    menuButton_ = menuButton;
    menu_ = new QMenu(this);
    menuButton_->setMenu(menu_);
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    zoomIn_ = new CapsuleButton(QStringLiteral("plus.magnifyingglass"), QString(), this);
    zoomIn_->setToolTip(QStringLiteral("放大"));
    compare_ = new CompareButton(this);
    overlay_ = new QCheckBox(QStringLiteral("显示检测框"), this);
    overlay_->setFont(barFont());
    overlay_->setFocusPolicy(Qt::NoFocus);
    size_ = new QLabel(this);
    size_->setTextFormat(Qt::PlainText);
    // Digits of equal width keep the label from changing width between sizes with the same number
    // of digits.
    size_->setFont(theme::monospacedDigitFont(theme::captionSize));
    theme::setTextColor(size_, theme::secondaryColor());

    menu_->addAction(canvas::zoomLabel(0), this, &ZoomBar::fitRequested);
    // The preset is captured by value, since the loop variable is gone by the time the action is
    // triggered.
    for (double preset : {0.5, 1.0, 2.0})
        menu_->addAction(canvas::zoomLabel(preset), this, [this, preset] { emit presetRequested(preset); });

    for (QWidget* item : {static_cast<QWidget*>(zoomOut_), static_cast<QWidget*>(menuButton_),
                          static_cast<QWidget*>(zoomIn_), divider(this), static_cast<QWidget*>(compare_),
                          divider(this), static_cast<QWidget*>(overlay_), static_cast<QWidget*>(size_)})
        row->addWidget(item, 0, Qt::AlignVCenter);

    connect(zoomOut_, &QAbstractButton::clicked, this, &ZoomBar::zoomOutRequested);
    connect(zoomIn_, &QAbstractButton::clicked, this, &ZoomBar::zoomInRequested);
    // The press goes to the model, and the highlight comes back through comparingOriginalChanged.
    // The comparison skips a write that would change nothing.
    connect(compare_, &CompareButton::pressingChanged, this, [this](bool pressing) {
        if (model_->comparingOriginal() != pressing)
            model_->setComparingOriginal(pressing);
    });
    connect(overlay_, &QCheckBox::toggled, this, [this](bool on) {
        if (model_->showOverlayBoxes() != on)
            model_->setShowOverlayBoxes(on);
    });

    connect(model_, &PardellaViewModel::zoomChanged, this, &ZoomBar::refreshZoom);
    connect(model_, &PardellaViewModel::baseImageChanged, this, &ZoomBar::refreshSize);
    connect(model_, &PardellaViewModel::showOverlayBoxesChanged, this, &ZoomBar::refreshOverlay);
    connect(model_, &PardellaViewModel::comparingOriginalChanged, this, &ZoomBar::refreshCompare);
    // The model's signals report later changes only, so its present state is read once here.
    refreshZoom();
    refreshSize();
    refreshOverlay();
    refreshCompare();
}

QRect ZoomBar::capsuleRect() const { return rect().marginsRemoved(glassShadowMargins()); }

QString ZoomBar::zoomMenuTitle() const { return menuButton_->text(); }

QString ZoomBar::sizeText() const { return size_->text(); }

// Compares labels, not zoom values: two zooms that give the same label cause no new layout.
void ZoomBar::refreshZoom()
{
    const QString title = canvas::zoomLabel(model_->zoom());
    if (menuButton_->text() != title) {
        menuButton_->setText(title);
        menuButton_->updateGeometry();
        emit layoutChanged();
    }
}

void ZoomBar::refreshSize()
{
    const QImage& image = model_->baseImage();
    // No image gives an empty text. QString::number() adds no group separators, so 1920 by 1080
    // reads "1920 × 1080".
    const QString text = image.isNull() ? QString()
                                        : QString::number(qlonglong(image.width())) + QStringLiteral(" × ") +
                                              QString::number(qlonglong(image.height()));
    if (size_->text() != text) {
        size_->setText(text);
        emit layoutChanged();
    }
}

void ZoomBar::refreshOverlay()
{
    if (overlay_->isChecked() != model_->showOverlayBoxes()) {
        // Without the blocker, setChecked() would emit toggled() and run the handler that writes
        // to the model.
        const QSignalBlocker block(overlay_);
        overlay_->setChecked(model_->showOverlayBoxes());
    }
}

void ZoomBar::refreshCompare() { compare_->setHighlighted(model_->comparingOriginal()); }

void ZoomBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGlassCapsule(painter, QRectF(capsuleRect()), -1, &shadowCache_);
}

// Buttons other than the left one are passed on even inside the capsule.
void ZoomBar::mousePressEvent(QMouseEvent* event)
{
    // The capsule itself takes the press, so nothing is drawn on the image below it; the
    // shadow margin around it lets presses through to the canvas.
    if (capsuleRect().contains(event->position().toPoint()) && event->button() == Qt::LeftButton)
        event->accept();
    else
        event->ignore();
}

} // namespace pardella
