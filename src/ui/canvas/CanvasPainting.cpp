/*
 * Paints soft shadows and a spinner, and supplies the pen and colours for canvas drawing.
 * paintShadow turns the blur into padding and gets a blurred rounded rectangle from shadowImage,
 * which runs boxBlurPass over it in place. Small shapes are drawn whole, while large ones stretch
 * the middle of a small patch. Finished shadows stay in a static cache that has no lock, so calls
 * to paintShadow must not overlap on different threads.
 */
#include "CanvasPainting.h"

#include "ui/look/Theme.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pardella::canvas {

namespace {

// One box pass over the rows (or, transposed, the columns) of a premultiplied image.
void boxBlurPass(QImage& image, int radius, bool horizontal)
{
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    // Holds the unblurred line, because results overwrite the image while the moving window still
    // needs the old values behind it.
    std::vector<quint32> line(static_cast<size_t>(length));
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> quint32& {
            return horizontal ? reinterpret_cast<quint32*>(image.scanLine(l))[i]
                              : reinterpret_cast<quint32*>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        for (int channel = 0; channel < 4; ++channel) {
            // Each byte, alpha included, can be averaged by itself because the colours are
            // premultiplied: transparent neighbours add no tint.
            const int shift = channel * 8;
            auto value = [&](int i) -> int {
                // Positions beyond either end count as transparent, so the shadow also fades
                // towards the image's border.
                return (i < 0 || i >= length) ? 0 : int((line[size_t(i)] >> shift) & 0xff);
            };
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += value(i);
            for (int i = 0; i < length; ++i) {
                // Adding half the window rounds to the nearest value: for radius 1 and a sum of
                // 50, (50 + 1) / 3 gives 17 where plain division gives 16.
                const quint32 v = quint32(std::clamp((sum + window / 2) / window, 0, 255));
                at(i) = (at(i) & ~(0xffu << shift)) | (v << shift);
                // Adds the value entering the window and drops the one leaving it, so the cost per
                // pixel does not grow with the radius.
                sum += value(i + radius + 1) - value(i - radius);
            }
        }
    }
}

// A blurred copy of a rounded rectangle of `inner` points, padded by `pad` on every side.
QImage shadowImage(QSize inner, qreal radius, const QColor& color, qreal blur, int pad)
{
    static QHash<QString, QImage> cache;
    // Every input that changes the pixels has to be part of the key, or different shadows would
    // share one image.
    const QString key = QStringLiteral("%1x%2/%3/%4/%5/%6")
                            .arg(inner.width())
                            .arg(inner.height())
                            .arg(radius)
                            .arg(color.rgba(), 0, 16)
                            .arg(blur)
                            .arg(pad);
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;

    QImage image(inner + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the blur passes write to the image's memory
        // directly.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(pad, pad, inner.width(), inner.height()), radius, radius);
    }
    // Three box passes approximate a Gaussian of sigma = blur / 2.
    const double sigma = blur / 2;
    // Three passes of radius r have a combined variance of r² + r, and this solves for sigma².
    // Blur 8 gives sigma 4, (sqrt(65) - 1) / 2 = 3.53 and so radius 4.
    const int boxRadius = std::max(0, int(std::lround((std::sqrt(1 + 4 * sigma * sigma) - 1) / 2)));
    if (boxRadius > 0)
        for (int pass = 0; pass < 3; ++pass) {
            boxBlurPass(image, boxRadius, true);
            boxBlurPass(image, boxRadius, false);
        }
    // Small shapes are cached by size, so resizing keeps adding entries. Emptying the whole cache
    // past 64 bounds it.
    if (cache.size() > 64)
        cache.clear();
    cache.insert(key, image);
    return image;
}

} // namespace

void paintShadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal blur,
                 QPointF offset)
{
    if (rect.isEmpty() || color.alpha() == 0)
        return;
    const int pad = int(std::ceil(blur)) + 1;
    const QRectF shape = rect.translated(offset);
    const QRectF outer = shape.adjusted(-pad, -pad, pad, pad);
    const int corner = pad + int(std::ceil(radius)) + 1;

    // A nine-patch needs a middle left over between its two corners. Shapes without one, and those
    // of up to 48000 square points, are rendered whole.
    if (shape.width() <= 2 * corner + 2 || shape.height() <= 2 * corner + 2 ||
        shape.width() * shape.height() <= 400 * 120) {
        // Small shapes: one blurred image of their own size.
        const QSize inner(std::max(1, int(std::lround(shape.width()))), std::max(1, int(std::lround(shape.height()))));
        painter.drawImage(outer, shadowImage(inner, radius, color, blur, pad));
        return;
    }

    // Large shapes: a nine-patch whose one-pixel middle row and column are stretched.
    const int innerSide = 2 * (int(std::ceil(radius)) + 1) + 1;
    // The patch is exactly two corners plus one pixel wide. Radius 10 and blur 8 give pad 9,
    // corner 20 and innerSide 23, so the patch measures 23 + 18 = 41 and splits into 20, 1 and 20.
    const QImage patch = shadowImage(QSize(innerSide, innerSide), radius, color, blur, pad);
    const qreal c = corner;
    const qreal n = patch.width();
    const qreal xs[] = {0, c, c + 1, n};
    const qreal ys[] = {0, c, c + 1, n};
    const qreal xt[] = {outer.left(), outer.left() + c, outer.right() - c, outer.right()};
    const qreal yt[] = {outer.top(), outer.top() + c, outer.bottom() - c, outer.bottom()};
    // An empty rectangle means that no clip is set, so all nine tiles are drawn; otherwise tiles
    // outside the clip are skipped.
    const QRectF clip = painter.clipBoundingRect();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const QRectF target(QPointF(xt[col], yt[row]), QPointF(xt[col + 1], yt[row + 1]));
            if (!clip.isEmpty() && !clip.intersects(target))
                continue;
            painter.drawImage(target, patch, QRectF(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1])));
        }
}

void paintSpinner(QPainter& painter, const QRectF& rect, int phase, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    const qreal outerR = std::min(rect.width(), rect.height()) / 2;
    const qreal innerR = outerR * 0.45;
    QPen pen(color, std::max(1.2, outerR / 4.5), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < 12; ++i) {
        // Counts the steps since spoke i was the brightest. The second modulo keeps negative
        // differences in 0...11: phase 2 and spoke 5 give 9, and an opacity factor of 1 - 9 / 13 =
        // 0.31.
        const int age = ((phase - i) % 12 + 12) % 12;
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * (1.0 - age / 13.0)));
        pen.setColor(c);
        painter.setPen(pen);
        // Spoke 0 points up and the others follow clockwise in steps of 30°. The outer end is
        // drawn in by half the pen width so that the round cap stays within outerR.
        const double angle = i * M_PI / 6;
        painter.drawLine(QPointF(innerR * std::sin(angle), -innerR * std::cos(angle)),
                         QPointF((outerR - pen.widthF() / 2) * std::sin(angle),
                                 -(outerR - pen.widthF() / 2) * std::cos(angle)));
    }
    painter.restore();
}

QPen outlinePen(const QColor& color, qreal width, const QVector<qreal>& dashes)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!dashes.isEmpty()) {
        // Qt counts dash lengths in pen widths.
        QVector<qreal> pattern;
        // Dashes of 6 at width 2 become 3, so the width must not be zero when dashes are given.
        for (qreal d : dashes)
            pattern.append(d / width);
        pen.setDashPattern(pattern);
    }
    return pen;
}

// A factor of 108 divides the colour's brightness by 1.08, so the result follows the palette but
// is slightly darker.
QColor underPageColor() { return theme::windowBackgroundColor().darker(108); }

QColor systemGray() { return QColor(0x8E, 0x8E, 0x93); }

QColor systemOrange() { return QColor(0xFF, 0x95, 0x00); }

} // namespace pardella::canvas
