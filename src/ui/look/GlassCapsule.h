// The floating-capsule look shared by the window's overlays (status banner, canvas progress
// capsule, zoom bar, region action bar): a soft shadow (black at opacity 0.14, blur radius
// 12, 4 px down), a translucent window-coloured fill standing in for the thin material, and
// an inner hairline of the text colour at opacity 0.12, 0.8 px wide.
#pragma once

#include <QImage>
#include <QMargins>
#include <QWidget>

class QPainter;
class QRectF;

namespace pardella {

// Room a capsule needs around itself for its shadow.
QMargins glassShadowMargins();

// Paints shadow, fill and hairline for a capsule filling `capsule`; `cornerRadius` < 0
// means fully rounded ends. `shadowCache` (may be null) keeps the blurred shadow between
// paints of the same size.
void paintGlassCapsule(QPainter& painter, const QRectF& capsule, qreal cornerRadius = -1,
                       QImage* shadowCache = nullptr);

// A widget drawing the capsule behind its layout. Its contents margins include the shadow
// room; `capsuleRect()` is where the capsule itself lies.
class GlassCapsuleFrame : public QWidget {
    Q_OBJECT
public:
    // `padding` lies between the capsule's edge and the content.
    explicit GlassCapsuleFrame(QMargins padding, QWidget* parent = nullptr, qreal cornerRadius = -1);
    QRect capsuleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal cornerRadius_;
    QImage shadowCache_;
};

// Wraps content that belongs to one glass group. Without a glass material on this desktop
// it shows its content unchanged.
class AdaptiveGlassContainer : public QWidget {
    Q_OBJECT
public:
    explicit AdaptiveGlassContainer(QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }

private:
    QWidget* content_;
};

} // namespace pardella
