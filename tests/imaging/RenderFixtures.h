// Images and regions for the renderer's tests, made at test time.
#pragma once

#include "imaging/ImageLoader.h"
#include "imaging/ValueTypes.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace pardella::testing {

// Gradients plus deterministic noise: every pixel differs a little from its neighbours.
inline QImage photoLike(int width, int height, std::uint32_t seed = 7)
{
    QImage img(width, height, canonicalFormat);
    std::uint32_t state = seed;
    for (int y = 0; y < height; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, so the seed alone fixes the sequence. One
            // value is drawn per pixel in row order, so another width also shifts the noise of the
            // rows below the first.
            state = state * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat after short
            // periods. Modulo 41 less 20 gives -20 to 20.
            const int noise = int((state >> 24) % 41) - 20;
            // The max(1, ...) keeps an image one pixel wide from dividing by zero. Without noise,
            // red runs from 40 at the left to 220 at the right.
            line[4 * x + 0] = uchar(std::clamp(40 + 180 * x / std::max(1, width - 1) + noise, 0, 255));
            line[4 * x + 1] = uchar(std::clamp(200 - 150 * y / std::max(1, height - 1) + noise, 0, 255));
            line[4 * x + 2] = uchar(std::clamp(90 + 60 * ((x / 37 + y / 23) % 2) + noise, 0, 255));
            line[4 * x + 3] = 255;
        }
    }
    return img;
}

inline QImage solidImage(int width, int height, QColor color)
{
    QImage img(width, height, canonicalFormat);
    img.fill(color);
    return img;
}

// Black text lines on a pale page.
inline QImage documentLike(int width, int height)
{
    QImage img = solidImage(width, height, QColor(246, 244, 238));
    // 2835 dots per metre is 72 dpi, so one point of font size is about one pixel: a page 320 high
    // gets text of 20 pixels.
    img.setDotsPerMeterX(2835);
    img.setDotsPerMeterY(2835);
    QPainter p(&img);
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(height / 16.0);
    p.setFont(font);
    p.setPen(QColor(20, 20, 30));
    const char16_t* lines[] = {u"姓名：张三", u"电话：13812345678", u"身份证：110105199003071239",
                               u"地址：北京市朝阳区建国路88号"};
    for (int i = 0; i < 4; ++i)
        p.drawText(QPointF(width * 0.06, height * (0.2 + 0.2 * i)), QString::fromUtf16(lines[i]));
    return img;
}

inline RedactionRegion region(QRectF normalized, RedactionSource source = RedactionSource::makeManual(),
                              bool enabled = true)
{
    return RedactionRegion{QUuid::createUuid(), normalized, std::move(source), enabled};
}

inline RedactionRegion autoRegion(QRectF normalized, SensitiveCategory category)
{
    return region(normalized, RedactionSource::makeAuto(category, QStringLiteral("x")));
}

// Normalized rectangle of a pixel rectangle.
inline QRectF norm(const QRect& px, int width, int height)
{
    return QRectF(double(px.x()) / width, double(px.y()) / height, double(px.width()) / width,
                  double(px.height()) / height);
}

// Largest difference of any channel of any pixel inside `rect` (the whole image when empty).
inline int maxDifference(const QImage& a, const QImage& b, QRect rect = {})
{
    if (rect.isEmpty())
        rect = a.rect();
    // Reads four bytes per pixel from both images and checks neither size nor format, so both must
    // be in that layout and contain `rect`.
    int worst = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const uchar* pa = a.constScanLine(y);
        const uchar* pb = b.constScanLine(y);
        for (int x = 4 * rect.left(); x < 4 * (rect.right() + 1); ++x)
            worst = std::max(worst, std::abs(int(pa[x]) - int(pb[x])));
    }
    return worst;
}

inline bool samePixels(const QImage& a, const QImage& b)
{
    // The sizes must be compared first: maxDifference takes its rectangle from `a` and would read
    // past the end of a smaller `b`.
    return a.size() == b.size() && maxDifference(a, b) == 0;
}

} // namespace pardella::testing
