// The canvas: the open image as a card that can be zoomed and panned, the overlay in which
// redaction regions are drawn, selected, moved, resized, switched and deleted, drops of image
// files and data, and the floating progress capsule, zoom bar and welcome panel.
//
// The zoom, the comparison switch, the overlay switch, the regions and the selection live in
// the editor model; the canvas keeps only its pan and the state of the gesture in progress.
// The geometry is in CanvasGeometry; this widget routes events to it and to the model.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUuid>
#include <QWidget>

#include <optional>

namespace pardella {

class CanvasWelcomePanel;
class PardellaViewModel;
class ProgressCapsule;
class ZoomBar;

class CanvasView : public QWidget {
    Q_OBJECT
public:
    explicit CanvasView(PardellaViewModel* model, QWidget* parent = nullptr);
    ~CanvasView() override;

    // Zoom commands. The steps start from the zoom in effect and stay within 0.1...4.0;
    // fitting also brings the image back to the centre.
    void zoomInStep(double factor = 1.2);
    void zoomOutStep(double factor = 1.2);
    void fitToWindow();
    void applyZoomPreset(double zoom);

    QSizeF pan() const { return pan_; }
    // The displayed image in canvas points; empty while no image is shown.
    QRectF imageRect() const;
    bool isShowingImage() const;
    // The rubber band in overlay points while a new region is being drawn.
    std::optional<QRectF> rubberBand() const;

    ZoomBar* zoomBar() const { return zoomBar_; }
    CanvasWelcomePanel* welcomePanel() const { return welcome_; }
    ProgressCapsule* progressCapsule() const { return capsule_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Gesture { none, idle, surface, box, handle, pan, bar };
    struct Press {
        Gesture kind = Gesture::none;
        Qt::MouseButton button = Qt::NoButton;
        QPointF pressPos; // canvas points
        QPointF pressQ;   // overlay points at the press
        QUuid id;
        int corner = -1;
        int barPart = 0; // 1 toggle, 2 trash, 0 the bar's body
        bool active = false;
        bool altPanning = false;
        QPointF panAnchor;
    };

    void refresh();
    void layoutChildren();
    void refreshEffectiveZoom();
    void setZoomValue(double zoom);
    QPointF toOverlay(QPointF canvasPoint) const;
    void followPointer(QMouseEvent* event);
    void updateManualDrag(QPointF pos, bool alt);
    void finishManualDrag(QPointF pos, bool alt);
    void resetManualDrag();
    void editRegion(QPointF pos);
    void endRegionEdit();
    void updateAltPan(QPointF pos, bool alt);
    void cancelGesture();
    void applyMagnification(double magnification);
    void endMagnification();
    void paintOverlay(QPainter& painter, const QRectF& image);

    PardellaViewModel* model_;
    CanvasWelcomePanel* welcome_;
    ProgressCapsule* capsule_;
    ZoomBar* zoomBar_;

    std::optional<QPointF> dragStart_;
    std::optional<QPointF> dragCurrent_;
    bool suppressManualDrag_ = false;
    std::optional<QRectF> editStart_;
    QSizeF pan_{0, 0};
    QSizeF panStart_{0, 0};
    std::optional<double> magnificationStart_;
    double pinchMagnification_ = 1;
    Press press_;
};

} // namespace pardella
