/*
 * Paints a translucent capsule in three layers: a blurred black silhouette, a window-coloured fill
 * and a thin inner stroke. The silhouette is costly to build, so it is made at full black, can be
 * cached by the caller, and is faded only when drawn. The frame widget uses the same shadow
 * margins for its layout and for its capsule rectangle, which keeps the content inside the painted
 * shape.
 */
#include "GlassCapsule.h"

#include "Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace pardella {

namespace {

constexpr qreal shadowBlur = 12;
constexpr qreal shadowOffsetY = 4;
constexpr qreal shadowOpacity = 0.14;
constexpr qreal fillOpacity = 0.86;
constexpr qreal hairlineOpacity = 0.12;
constexpr qreal hairlineWidth = 0.8;

QPainterPath capsulePath(const QRectF& rect, qreal radius)
{
    const qreal r = radius < 0 ? std::min(rect.width(), rect.height()) / 2 : radius;
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

// One horizontal and one vertical box pass over the alpha bytes of a premultiplied image.
void boxBlurAlpha(QImage& image, int radius)
{
    const int w = image.width(), h = image.height();
    std::vector<int> line(size_t(std::max(w, h)));
    const int window = 2 * radius + 1;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[size_t(x)] = qAlpha(row[x]);
        int sum = 0;
        // Pixels beyond the edge count as 0 while the divisor stays at the full window, so the
        // shape fades towards the border.
        for (int x = -radius; x <= radius; ++x)
            sum += (x >= 0 && x < w) ? line[size_t(x)] : 0;
        for (int x = 0; x < w; ++x) {
            // The sum slides along instead of being recomputed: with radius 4 at x = 10 it covers
            // 6 to 14, then drops 6 and adds 15. It must read from `line`, because `row` already
            // holds blurred values on the left.
            row[x] = qRgba(0, 0, 0, sum / window);
            const int out = x - radius, in = x + radius + 1;
            sum += (in < w ? line[size_t(in)] : 0) - (out >= 0 ? line[size_t(out)] : 0);
        }
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            line[size_t(y)] = qAlpha(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
        int sum = 0;
        for (int y = -radius; y <= radius; ++y)
            sum += (y >= 0 && y < h) ? line[size_t(y)] : 0;
        for (int y = 0; y < h; ++y) {
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = qRgba(0, 0, 0, sum / window);
            const int out = y - radius, in = y + radius + 1;
            sum += (in < h ? line[size_t(in)] : 0) - (out >= 0 ? line[size_t(out)] : 0);
        }
    }
}

// The blurred shape of the capsule, `pad` pixels larger on every side.
QImage makeShadow(QSizeF size, qreal radius, int pad)
{
    QImage image(QSize(int(std::ceil(size.width())) + 2 * pad, int(std::ceil(size.height())) + 2 * pad),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the blur works on the pixels directly.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(capsulePath(QRectF(QPointF(pad, pad), size), radius), Qt::black);
    }
    // Three box passes approximate a Gaussian of sigma = blur / 2.
    for (int pass = 0; pass < 3; ++pass)
        boxBlurAlpha(image, int(shadowBlur / 3));
    return image;
}

} // namespace

// The shadow reaches 12 pixels sideways, 12 - 4 = 8 above and 12 + 4 = 16 below the capsule;
// smaller margins would clip it.
QMargins glassShadowMargins() { return QMargins(12, 10, 12, 16); }

void paintGlassCapsule(QPainter& painter, const QRectF& capsule, qreal cornerRadius, QImage* shadowCache)
{
    if (capsule.isEmpty())
        return;
    // Three passes of radius 4 spread the shape by 12 pixels, exactly this padding, so the blur is
    // not cut at the image edge.
    const int pad = int(shadowBlur);
    QImage local;
    QImage& shadow = shadowCache ? *shadowCache : local;
    const QSize expected(int(std::ceil(capsule.width())) + 2 * pad, int(std::ceil(capsule.height())) + 2 * pad);
    // Only the pixel size is compared, so one cache must serve a single corner radius. An empty
    // image is 0 x 0 and gets filled on the first paint.
    if (shadow.size() != expected)
        shadow = makeShadow(capsule.size(), cornerRadius, pad);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * shadowOpacity);
    painter.drawImage(capsule.topLeft() + QPointF(-pad, shadowOffsetY - pad), shadow);
    painter.restore();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = capsulePath(capsule, cornerRadius);
    painter.fillPath(path, theme::withAlpha(theme::windowBackgroundColor(), fillOpacity));
    // Stroked inside the shape.
    const qreal inset = hairlineWidth / 2;
    const QRectF inner = capsule.adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(theme::primaryAlpha(hairlineOpacity), hairlineWidth));
    painter.setBrush(Qt::NoBrush);
    // The inset of 0.4 also comes off the radius to keep the corners parallel. The floor of 0
    // matters: a radius of 0.2 would become -0.2, which capsulePath reads as fully rounded.
    painter.drawPath(capsulePath(inner, cornerRadius < 0 ? -1 : std::max<qreal>(0, cornerRadius - inset)));
    painter.restore();
}

GlassCapsuleFrame::GlassCapsuleFrame(QMargins padding, QWidget* parent, qreal cornerRadius)
    : QWidget(parent), cornerRadius_(cornerRadius)
{
    setContentsMargins(glassShadowMargins() + padding);
    setAttribute(Qt::WA_TranslucentBackground);
}

QRect GlassCapsuleFrame::capsuleRect() const { return rect().marginsRemoved(glassShadowMargins()); }

void GlassCapsuleFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGlassCapsule(painter, capsuleRect(), cornerRadius_, &shadowCache_);
}

AdaptiveGlassContainer::AdaptiveGlassContainer(QWidget* content, QWidget* parent) : QWidget(parent), content_(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the content a child of this container, which then deletes it.
    layout->addWidget(content);
}

} // namespace pardella
