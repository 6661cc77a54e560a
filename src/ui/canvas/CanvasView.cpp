/*
 * Turns mouse, wheel, pinch, key and drop input into pan offsets and model calls, and paints the
 * result. A press is classified once by hit testing and kept in press_; later moves and the
 * release are routed by that stored kind. Model signals come back to refresh() when an image or
 * the zoom changes, and to a plain repaint for regions, selection and the two display switches.
 * Two coordinate systems meet here: canvas points for the pointer and the pan, and overlay points,
 * measured from the top left of imageRect(), for hit tests and the rubber band.
 */
#include "CanvasView.h"

#include "CanvasGeometry.h"
#include "CanvasPainting.h"
#include "CanvasWelcomePanel.h"
#include "ui/look/DropAction.h"
#include "ui/look/GlassCapsule.h"
#include "ProgressCapsule.h"
#include "RegionActionBar.h"
#include "ui/look/Theme.h"
#include "ZoomBar.h"

#include "model/PardellaViewModel.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGestureEvent>
#include <QPinchGesture>
#include <QKeyEvent>
#include <QLineF>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pardella {

using namespace canvas;

namespace {

// Returns a pointer into the vector passed in, or null when the id is absent. The pointer holds
// only until that vector changes, so callers look the region up again instead of keeping it
// between events.
const RedactionRegion* findRegion(const std::vector<RedactionRegion>& regions, const QUuid& id)
{
    auto it = std::find_if(regions.begin(), regions.end(), [&](const RedactionRegion& r) { return r.id == id; });
    return it == regions.end() ? nullptr : &*it;
}

double distance(QPointF a, QPointF b) { return QLineF(a, b).length(); }

bool altHeld(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::AltModifier); }

bool offersImage(const QMimeData* mime)
{
    if (!mime)
        return false;
    // The same planDrop decision is made again in dropEvent, so what is offered while hovering and
    // what is loaded on release follow one rule.
    return planDrop(mime->urls(), mime->formats(), mime->hasImage()).kind != DropPlan::Kind::ignore;
}

// Draws only the part of `image` that falls inside `bounds`, as if stretched to `target`.
void drawVisiblePart(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& bounds)
{
    const QRectF visible = target.intersected(bounds);
    // Leaving here on an empty intersection also keeps the divisions below away from a target of
    // zero width or height.
    if (visible.isEmpty() || image.isNull())
        return;
    // Image pixels per canvas point. An 800 pixel wide image on a target 400 wide that starts at x
    // = -100 gives sx = 2; the visible part starts at 0, so the source starts at pixel (0 + 100) *
    // 2 = 200. Using the image's own size lets the base and rendered images differ in resolution.
    const double sx = image.width() / target.width();
    const double sy = image.height() / target.height();
    const QRectF source((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                        visible.width() * sx, visible.height() * sy);
    painter.drawImage(visible, image, source);
}

} // namespace

CanvasView::CanvasView(PardellaViewModel* model, QWidget* parent)
    : QWidget(parent), model_(model), welcome_(new CanvasWelcomePanel(model, this)),
      capsule_(new ProgressCapsule(model, this)), zoomBar_(new ZoomBar(model, this))
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(false);
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without this grab Qt does not deliver the QEvent::Gesture events that event() handles;
    // native touchpad gestures arrive regardless.
    grabGesture(Qt::PinchGesture);

    // Lambdas here let the default step factor apply, which a direct connection to the method
    // could not supply.
    connect(zoomBar_, &ZoomBar::zoomOutRequested, this, [this] { zoomOutStep(); });
    connect(zoomBar_, &ZoomBar::zoomInRequested, this, [this] { zoomInStep(); });
    connect(zoomBar_, &ZoomBar::fitRequested, this, &CanvasView::fitToWindow);
    connect(zoomBar_, &ZoomBar::presetRequested, this, &CanvasView::applyZoomPreset);
    connect(zoomBar_, &ZoomBar::layoutChanged, this, &CanvasView::layoutChildren);
    connect(capsule_, &ProgressCapsule::layoutChanged, this, &CanvasView::layoutChildren);

    // These changes can alter which children are visible or the size of the displayed image, so
    // they need the full refresh; the group below changes only what is painted.
    for (auto signal : {&PardellaViewModel::baseImageChanged, &PardellaViewModel::renderedImageChanged,
                        &PardellaViewModel::zoomChanged})
        connect(model_, signal, this, &CanvasView::refresh);
    for (auto signal : {&PardellaViewModel::regionsChanged, &PardellaViewModel::selectedRegionIDChanged,
                        &PardellaViewModel::showOverlayBoxesChanged, &PardellaViewModel::comparingOriginalChanged})
        connect(model_, signal, this, qOverload<>(&QWidget::update));
    // Brings visibility, layout and effective zoom in line with the model before any signal has
    // been sent.
    refresh();
}

CanvasView::~CanvasView() = default;

// ---------------------------------------------------------------------------
// State shown

bool CanvasView::isShowingImage() const { return !model_->baseImage().isNull() && !model_->renderedImage().isNull(); }

QRectF CanvasView::imageRect() const
{
    if (!isShowingImage())
        return QRectF();
    // Sized from the base image even when the rendered one is painted, so the geometry stays put
    // when the comparison switch flips.
    return displayedImageRect(QSizeF(model_->baseImage().size()), QSizeF(size()), model_->zoom(), pan_);
}

std::optional<QRectF> CanvasView::rubberBand() const
{
    if (!dragStart_ || !dragCurrent_)
        return std::nullopt;
    // Normalizing lets a drag run in any direction: from (80, 60) to (20, 10) the band is at (20,
    // 10) and measures 60 by 50.
    return QRectF(*dragStart_, *dragCurrent_).normalized();
}

// With no image shown imageRect() is a null rectangle at the origin, and the point comes back
// unchanged.
QPointF CanvasView::toOverlay(QPointF p) const { return p - imageRect().topLeft(); }

// Order matters in one respect: the effective zoom is derived from the current image geometry, so
// it is updated after a model change and before the repaint is requested.
void CanvasView::refresh()
{
    welcome_->setVisible(!isShowingImage());
    // The zoom bar needs only a base image, while the welcome panel stays until a rendered image
    // exists too.
    zoomBar_->setVisible(!model_->baseImage().isNull());
    refreshEffectiveZoom();
    layoutChildren();
    update();
}

// Publishes the scale really on screen. The model's zoom may be 0, meaning fit to the window,
// which has no scale of its own; a 2000 pixel wide image shown 500 points wide gives an effective
// zoom of 0.25. It depends on the widget size as well, hence the call from resizeEvent.
void CanvasView::refreshEffectiveZoom()
{
    if (!isShowingImage())
        return;
    const double s = imageRect().width() / model_->baseImage().width();
    if (model_->effectiveZoom() != s)
        model_->setEffectiveZoom(s);
}

// Places the three child widgets by hand, as the canvas has no layout object. It runs again when
// the canvas is resized or when the capsule or zoom bar reports a new size.
void CanvasView::layoutChildren()
{
    const int W = width();
    const int H = height();
    const QMargins m = glassShadowMargins();

    // At most 552 wide, with 28 points left free on both sides: a canvas 500 wide gives 444. Below
    // 56 the width stops at 0 instead of going negative.
    const int panelWidth = std::max(0, std::min(480 + 72, W - 56));
    const int panelHeight = std::min(welcome_->sizeHint().height(), std::max(0, H - 56));
    welcome_->setGeometry((W - panelWidth) / 2, (H - panelHeight) / 2, panelWidth, panelHeight);

    const QSize capsule = capsule_->sizeHint();
    // Capsule edges: 14 below the top, 16 above the bottom.
    capsule_->setGeometry((W - capsule.width()) / 2, 14 - m.top(), capsule.width(), capsule.height());

    const QSize bar = zoomBar_->sizeHint();
    // The widget is larger than the visible bar by the shadow margins, so it is pushed down by the
    // bottom margin. With a margin of 20 its lower edge lies at H + 4 and the bar's own edge at H
    // - 16.
    zoomBar_->setGeometry((W - bar.width()) / 2, H - 16 + m.bottom() - bar.height(), bar.width(), bar.height());

    welcome_->lower();
    capsule_->raise();
    zoomBar_->raise();
}

void CanvasView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshEffectiveZoom();
    layoutChildren();
}

// ---------------------------------------------------------------------------
// Zoom and pan commands

void CanvasView::setZoomValue(double zoom)
{
    // An unchanged value is not sent to the model, so a caller that needs a repaint in that case
    // has to ask for it itself, as fitToWindow does.
    if (model_->zoom() != zoom)
        model_->setZoom(zoom);
}

// Steps start from the effective zoom because the stored one may be 0. When an image fitted at
// 0.25 is enlarged, the step starts from 0.25.
void CanvasView::zoomInStep(double factor) { setZoomValue(zoomInFrom(model_->effectiveZoom(), factor)); }

void CanvasView::zoomOutStep(double factor) { setZoomValue(zoomOutFrom(model_->effectiveZoom(), factor)); }

void CanvasView::fitToWindow()
{
    pan_ = QSizeF(0, 0);
    panStart_ = pan_;
    setZoomValue(0);
    // If the zoom was already 0, setZoomValue sends nothing and no refresh follows, yet the pan
    // may have changed; these two calls cover that case.
    refreshEffectiveZoom();
    update();
}

// Keeps the current pan, unlike fitToWindow.
void CanvasView::applyZoomPreset(double zoom) { setZoomValue(clampZoom(zoom)); }

void CanvasView::wheelEvent(QWheelEvent* event)
{
    pan_ = panAfterScroll(pan_, wheelDeltaPoints(event->pixelDelta(), event->angleDelta()));
    panStart_ = pan_;
    event->accept();
    update();
}

// Takes the total magnification since the pinch began, not the change since the last event. The
// zoom is computed from the stored starting value, so repeated calls do not compound, and once
// started, returning to a magnification of 1 passes the starting zoom with factor 1.
void CanvasView::applyMagnification(double magnification)
{
    // Changes under 0.01 do not start a pinch; the first one that does takes the zoom in effect.
    if (!magnificationStart_ && std::abs(magnification - 1) < 0.01)
        return;
    if (!magnificationStart_)
        magnificationStart_ = model_->effectiveZoom();
    setZoomValue(pinchZoom(*magnificationStart_, magnification));
}

// Called at the start of a pinch as well as at its end, so a pinch whose end was never reported
// cannot leave its starting zoom to the next one.
void CanvasView::endMagnification()
{
    pinchMagnification_ = 1;
    magnificationStart_.reset();
}

bool CanvasView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        // Touchpad pinches: each event carries the change since the previous one.
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            endMagnification();
            return true;
        case Qt::ZoomNativeGesture:
            // Multiplies the relative changes into the total that applyMagnification expects: two
            // events of 0.1 give 1.1 * 1.1 = 1.21.
            pinchMagnification_ *= 1 + gesture->value();
            applyMagnification(pinchMagnification_);
            return true;
        case Qt::EndNativeGesture:
            endMagnification();
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::Gesture) {
        // Touchscreen pinches carry their total scale.
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            // The reset comes before the scale is applied, since the event that starts the pinch
            // may already carry a scale change.
            if (pinch->state() == Qt::GestureStarted)
                endMagnification();
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
                applyMagnification(pinch->totalScaleFactor());
            if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled)
                endMagnification();
            gestures->accept(pinch);
            return true;
        }
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------------------
// Pointer

void CanvasView::mousePressEvent(QMouseEvent* event)
{
    // A gesture belongs to the button that began it. While that button is still held, another
    // press is swallowed and the drag goes on; if it is no longer held, or is itself pressed
    // again, the old gesture is dropped and a new one starts.
    if (press_.kind != Gesture::none) {
        if (event->button() != press_.button && (event->buttons() & press_.button)) {
            event->accept(); // another button during a drag
            return;
        }
        cancelGesture(); // the release of the last drag never came
    }
    const QPointF pos = event->position();
    // Built aside and stored only at the end, so a press with an unhandled button leaves press_
    // empty.
    Press press;
    press.button = event->button();
    press.pressPos = pos;

    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && altHeld(event->modifiers()))) {
        // Middle-button drags and drags begun with Alt only pan.
        press.kind = Gesture::pan;
        panStart_ = pan_;
    } else if (event->button() == Qt::LeftButton) {
        press.kind = Gesture::idle;
        if (isShowingImage()) {
            const QRectF image = imageRect();
            // Kept in overlay points so that the start of a new region stays on the same spot of
            // the displayed image if the canvas is panned meanwhile.
            press.pressQ = pos - image.topLeft();
            const auto& regions = model_->regions();
            // Filled in only when the selected region exists; otherwise hitTest gets a default
            // layout.
            ActionBarLayout barLayout;
            if (const auto& selected = model_->selectedRegionID())
                if (const RedactionRegion* region = findRegion(regions, *selected))
                    barLayout = regionActionBarLayout(*region);
            // Uses the displayed width and height, the same ones paintOverlay draws with, so that
            // what is hit matches what is seen. A result of none leaves the press idle, where only
            // panning with Alt is possible.
            const Hit hit = hitTest(regions, model_->selectedRegionID(), model_->showOverlayBoxes(), image.width(),
                                    image.height(), press.pressQ, barLayout);
            press.id = hit.id;
            press.corner = hit.corner;
            switch (hit.kind) {
            case HitKind::surface: press.kind = Gesture::surface; break;
            case HitKind::box: press.kind = Gesture::box; break;
            case HitKind::handle: press.kind = Gesture::handle; break;
            case HitKind::barToggle: press.kind = Gesture::bar; press.barPart = 1; break;
            case HitKind::barTrash: press.kind = Gesture::bar; press.barPart = 2; break;
            case HitKind::barBody: press.kind = Gesture::bar; press.barPart = 0; break;
            case HitKind::none: break;
            }
        }
    } else {
        event->ignore();
        return;
    }
    press_ = press;
    event->accept();
    update();
}

void CanvasView::mouseMoveEvent(QMouseEvent* event)
{
    // Move events normally arrive only while a button is down, as mouse tracking is off, but that
    // button may be one that started no gesture.
    if (press_.kind == Gesture::none) {
        event->ignore();
        return;
    }
    followPointer(event);
    event->accept();
}

// Advances the gesture by one pointer position; called for moves and once more for the release. A
// drag becomes active on reaching its threshold and stays active, so moving back near the press
// neither stops it nor turns it into a click.
void CanvasView::followPointer(QMouseEvent* event)
{
    const QPointF pos = event->position();
    const bool alt = altHeld(event->modifiers());
    switch (press_.kind) {
    case Gesture::pan:
        if (!press_.active && distance(pos, press_.pressPos) >= panThreshold)
            press_.active = true;
        if (press_.active) {
            const QPointF t = pos - press_.pressPos;
            // Computed from the pan at the press and the full offset. With a starting pan of (10,
            // 0), a press at (100, 100) and the pointer at (130, 90), the pan becomes (40, -10).
            pan_ = QSizeF(panStart_.width() + t.x(), panStart_.height() + t.y());
            update();
        }
        break;
    case Gesture::idle:
        updateAltPan(pos, alt);
        break;
    case Gesture::surface:
        // Runs before the threshold test, so panning with Alt begins at once, even when the
        // pointer has hardly moved.
        updateAltPan(pos, alt);
        if (!press_.active && distance(pos, press_.pressPos) < drawThreshold)
            break;
        press_.active = true;
        updateManualDrag(pos, alt);
        break;
    case Gesture::box:
        if (!press_.active && distance(pos, press_.pressPos) < moveThreshold)
            break;
        press_.active = true;
        editRegion(pos);
        break;
    case Gesture::handle:
        if (!press_.active && distance(pos, press_.pressPos) < handleThreshold)
            break;
        press_.active = true;
        editRegion(pos);
        break;
    case Gesture::bar:
    case Gesture::none:
        break;
    }
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing some other button during a drag does not end it.
    if (press_.kind == Gesture::none || event->button() != press_.button) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF pos = event->position();
    const bool alt = altHeld(event->modifiers());
    // A release far from the press counts as the last step of the drag even when no move
    // event came before it.
    followPointer(event);

    // Copied after followPointer, which may just have made the drag active, and cleared before the
    // model is called, so that code reacting to the model's signals finds no gesture in progress.
    const Press press = press_;
    press_ = Press();
    switch (press.kind) {
    case Gesture::pan:
        panStart_ = pan_;
        break;
    case Gesture::idle:
        if (press.altPanning)
            panStart_ = pan_;
        break;
    case Gesture::surface:
        if (press.altPanning)
            panStart_ = pan_;
        if (press.active)
            finishManualDrag(pos, alt);
        break;
    case Gesture::box:
        // The region has already been updated during the drag, so the end of a move only forgets
        // its starting rectangle. The masking flips only if the move threshold was never reached.
        if (press.active) {
            endRegionEdit();
        } else if (findRegion(model_->regions(), press.id)) {
            // A click selects the region and flips its masking.
            if (model_->selectedRegionID() != press.id)
                model_->setSelectedRegionID(press.id);
            model_->toggleRegion(press.id);
        }
        break;
    case Gesture::handle:
        endRegionEdit();
        break;
    case Gesture::bar: {
        // A bar button acts when the release is still on it.
        const RedactionRegion* region = findRegion(model_->regions(), press.id);
        if (!region || press.barPart == 0 || !isShowingImage())
            break;
        const QRectF image = imageRect();
        // The hit test is repeated with current geometry, and both the part and the region id must
        // match the press. Pressing the trash button and releasing beside it therefore deletes
        // nothing.
        const Hit hit = hitTest(model_->regions(), model_->selectedRegionID(), model_->showOverlayBoxes(),
                                image.width(), image.height(), pos - image.topLeft(), regionActionBarLayout(*region));
        if (press.barPart == 1 && hit.kind == HitKind::barToggle && hit.id == press.id) {
            model_->toggleRegion(press.id);
        } else if (press.barPart == 2 && hit.kind == HitKind::barTrash && hit.id == press.id) {
            model_->removeRegion(press.id);
            model_->setSelectedRegionID(std::nullopt);
        }
        break;
    }
    case Gesture::none:
        break;
    }
    update();
}

// Abandons the gesture without undoing it: a pan or region change already made stays, while an
// unfinished rubber band disappears without adding a region.
void CanvasView::cancelGesture()
{
    press_ = Press();
    panStart_ = pan_;
    endRegionEdit();
    resetManualDrag();
}

void CanvasView::updateAltPan(QPointF pos, bool alt)
{
    // While Alt is held during a drag the canvas pans with it; letting Alt go ends that pan.
    if (alt && !press_.altPanning) {
        press_.altPanning = true;
        // The anchor is taken where Alt goes down, not where the button was pressed, so the canvas
        // does not jump. With Alt pressed at (200, 50) and the pointer now at (210, 50), the pan
        // grows by 10.
        press_.panAnchor = pos;
        panStart_ = pan_;
    } else if (!alt && press_.altPanning) {
        press_.altPanning = false;
        panStart_ = pan_;
    }
    if (press_.altPanning) {
        const QPointF t = pos - press_.panAnchor;
        pan_ = QSizeF(panStart_.width() + t.x(), panStart_.height() + t.y());
        update();
    }
}

void CanvasView::updateManualDrag(QPointF pos, bool alt)
{
    // Once Alt has been seen, the flag stays set until resetManualDrag, so letting Alt go in
    // mid-drag does not bring the band back or add a region on release.
    suppressManualDrag_ = alt || suppressManualDrag_;
    if (suppressManualDrag_) {
        dragStart_.reset();
        dragCurrent_.reset();
    } else {
        dragStart_ = press_.pressQ;
        dragCurrent_ = toOverlay(pos);
    }
    update();
}

// Adds the drawn region to the model unless Alt was involved or the image has gone. The cleanup
// runs in both cases, otherwise the suppression would carry over to the next drag.
void CanvasView::finishManualDrag(QPointF pos, bool alt)
{
    if (!alt && !suppressManualDrag_ && isShowingImage()) {
        const QRectF image = imageRect();
        // press_ is already reset: the start is the band's start point.
        const QPointF start = dragStart_.value_or(toOverlay(pos));
        model_->addManualRegion(drawnRegion(start, toOverlay(pos), image.width(), image.height()));
    }
    resetManualDrag();
}

void CanvasView::resetManualDrag()
{
    suppressManualDrag_ = false;
    dragStart_.reset();
    dragCurrent_.reset();
    update();
}

// Moves or resizes the pressed region and writes the result to the model at once, so the overlay
// follows the pointer without a separate preview.
void CanvasView::editRegion(QPointF pos)
{
    // Looked up on every step: the region may have been removed or replaced meanwhile.
    const RedactionRegion* region = findRegion(model_->regions(), press_.id);
    if (!region || !isShowingImage())
        return;
    const QRectF image = imageRect();
    if (press_.kind == Gesture::box && model_->selectedRegionID() != press_.id)
        model_->setSelectedRegionID(press_.id);
    // Taken on the first step and kept for the whole drag. Later steps apply the total offset to
    // this rectangle instead of to the model's latest one, which would count earlier movement
    // twice.
    if (!editStart_)
        editStart_ = region->normalizedRect;
    const QPointF t = pos - press_.pressPos;
    const QRectF next = press_.kind == Gesture::box
                            ? movedRegion(*editStart_, t, image.width(), image.height())
                            : resizedRegion(*editStart_, press_.corner, t, image.width(), image.height());
    // A copy, so the id being passed on does not depend on press_ while the model reacts to the
    // change.
    const QUuid id = press_.id;
    model_->updateRegionRect(id, next);
}

void CanvasView::endRegionEdit() { editStart_.reset(); }

// ---------------------------------------------------------------------------
// Keys

void CanvasView::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked out so that Delete on the numeric keypad works too; with Shift,
    // Ctrl or another modifier the key goes to the base class.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Copied rather than bound by reference, so the id remains usable if the model changes its
        // selection during the removal.
        if (const auto selected = model_->selectedRegionID()) {
            model_->removeRegion(*selected);
            model_->setSelectedRegionID(std::nullopt);
        }
        // The key counts as handled even when nothing is selected.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// Drops

void CanvasView::dragEnterEvent(QDragEnterEvent* event)
{
    if (offersImage(event->mimeData()))
        acceptAsCopy(event);
    else
        event->ignore();
}

void CanvasView::dragMoveEvent(QDragMoveEvent* event)
{
    if (offersImage(event->mimeData()))
        acceptAsCopy(event);
    else
        event->ignore();
}

void CanvasView::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    // The order of the tests matters: the event is accepted as a copy only after it is known to
    // carry some format.
    if (!mime || mime->formats().isEmpty() || !acceptAsCopy(event)) {
        event->ignore();
        return;
    }
    const DropPlan plan = planDrop(mime->urls(), mime->formats(), mime->hasImage());
    // The drop data lives only as long as the event: take what is needed now, load it after
    // the drop has finished.
    QPointer<PardellaViewModel> model(model_);
    switch (plan.kind) {
    case DropPlan::Kind::file: {
        const QUrl url = QUrl::fromLocalFile(plan.path);
        // Two lifetimes are guarded: a destroyed canvas cancels the callback through the context
        // object, and a destroyed model is caught by the QPointer.
        QTimer::singleShot(0, this, [model, url] {
            if (model)
                model->handleOpenURL(url);
        });
        break;
    }
    case DropPlan::Kind::data: {
        const QByteArray bytes = mime->data(plan.format);
        if (bytes.isEmpty())
            break;
        QTimer::singleShot(0, this, [model, bytes] {
            if (model)
                model->loadImageData(bytes);
        });
        break;
    }
    case DropPlan::Kind::bitmap: {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        if (image.isNull())
            break;
        // The model loads encoded bytes, so a bare bitmap is turned into PNG in memory, which is
        // lossless. If encoding fails, nothing is scheduled.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            break;
        QTimer::singleShot(0, this, [model, bytes] {
            if (model)
                model->loadImageData(bytes);
        });
        break;
    }
    case DropPlan::Kind::ignore:
        break;
    }
}

// ---------------------------------------------------------------------------
// Painting

void CanvasView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Comes before the early return, so the canvas is also filled behind the welcome panel.
    painter.fillRect(rect(), underPageColor());
    if (!isShowingImage())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF image = imageRect();
    const QRectF bounds(rect());

    // The card behind the image.
    paintShadow(painter, image, 9, QColor(0, 0, 0, int(0.18 * 255)), 22, QPointF(0, 8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(image, 9, 9);
    painter.setPen(QPen(theme::withAlpha(Qt::white, 0.55), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(image, 9, 9);

    const QImage& shown = model_->comparingOriginal() ? model_->baseImage() : model_->renderedImage();
    // Clipping to the widget means that at high zoom only the part on screen is scaled, not the
    // whole enlarged image.
    drawVisiblePart(painter, image, shown, bounds);
    painter.setPen(QPen(theme::withAlpha(Qt::white, 0.40), 0.7));
    painter.drawRect(image);

    paintOverlay(painter, image);
}

// Draws in overlay points by moving the origin to the top left of the image; save and restore keep
// that shift and the pens from leaking to the caller.
void CanvasView::paintOverlay(QPainter& painter, const QRectF& image)
{
    const double w = image.width();
    const double h = image.height();
    painter.save();
    painter.translate(image.topLeft());
    const QColor accent = theme::accentColor();

    if (model_->showOverlayBoxes()) {
        const auto& selected = model_->selectedRegionID();
        for (const RedactionRegion& region : model_->regions()) {
            const QRectF box = overlayBox(region.normalizedRect, w, h);
            const bool isSelected = selected && *selected == region.id;
            // Selection is shown by width and masking by style: a selected region that is switched
            // off gets a grey dashed outline of width 2.
            const qreal width = isSelected ? 2 : 1;
            const QPen pen = region.isEnabled ? outlinePen(accent, width)
                                              : outlinePen(systemGray(), width, {4, 3});
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
            if (!isSelected)
                continue;
            painter.setPen(QPen(accent, 1.5));
            painter.setBrush(Qt::white);
            for (int corner = 0; corner < 4; ++corner) {
                const QPointF c = handleCenter(box, corner);
                painter.drawEllipse(c, handleDiameter / 2, handleDiameter / 2);
            }
            // Set from the button pressed, not from where the pointer is now, so the button looks
            // pressed until the release even if the pointer slides off it.
            ActionBarPart pressed = ActionBarPart::none;
            if (press_.kind == Gesture::bar && press_.id == region.id)
                pressed = press_.barPart == 1 ? ActionBarPart::toggle
                                              : press_.barPart == 2 ? ActionBarPart::trash : ActionBarPart::none;
            paintRegionActionBar(painter, region, actionBarCenter(box, w, h), pressed);
        }
    }

    // Outside the overlay switch: a new region can be seen while it is drawn even when the
    // existing boxes are hidden.
    if (const auto band = rubberBand()) {
        painter.setPen(outlinePen(accent, 1.5, {5, 3}));
        painter.setBrush(theme::accentAlpha(0.16));
        painter.drawRect(*band);
    }
    painter.restore();
}

} // namespace pardella
