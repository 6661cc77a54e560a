// The floating bar at the bottom of the canvas while an image is open: zoom out, the zoom
// menu, zoom in, the hold-to-compare button, the overlay checkbox and the image's size.
// Zoom commands are handed to the canvas (which also owns the pan); the compare state and the
// overlay switch are written to the editor model here.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

class QCheckBox;
class QLabel;
class QMenu;
class QToolButton;

namespace pardella {

class PardellaViewModel;

// The hold-to-compare button: "pressing" while the pointer is held down on it and has not
// moved more than 10 points from where it went down. A click does nothing else.
class CompareButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CompareButton(QWidget* parent = nullptr);

    bool isPressing() const { return pressing_; }
    void setHighlighted(bool highlighted);
    QSize sizeHint() const override;

signals:
    void pressingChanged(bool pressing);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setPressing(bool pressing);

    bool pressing_ = false;
    bool tracking_ = false;
    bool highlighted_ = false;
    QPointF pressPoint_;
};

class ZoomBar : public QWidget {
    Q_OBJECT
public:
    explicit ZoomBar(PardellaViewModel* model, QWidget* parent = nullptr);

    QAbstractButton* zoomOutButton() const { return zoomOut_; }
    QAbstractButton* zoomInButton() const { return zoomIn_; }
    QToolButton* zoomMenuButton() const { return menuButton_; }
    QMenu* zoomMenu() const { return menu_; }
    CompareButton* compareButton() const { return compare_; }
    QCheckBox* overlayCheckBox() const { return overlay_; }
    QString zoomMenuTitle() const;
    // Where the capsule lies; the rest of the widget is room for its shadow.
    QRect capsuleRect() const;
    QString sizeText() const;

signals:
    void zoomOutRequested();
    void zoomInRequested();
    void fitRequested();
    void presetRequested(double zoom);
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refreshZoom();
    void refreshSize();
    void refreshOverlay();
    void refreshCompare();

    PardellaViewModel* model_;
    QAbstractButton* zoomOut_;
    QToolButton* menuButton_;
    QMenu* menu_;
    QAbstractButton* zoomIn_;
    CompareButton* compare_;
    QCheckBox* overlay_;
    QLabel* size_;
    QImage shadowCache_;
};

} // namespace pardella
