/*
 * Places two card images one above the other on a white page, front on top. Each side is first
 * limited in size and then turned, and the placement is computed from these prepared sizes because
 * a quarter turn swaps width and height. Sizes are whole pixels until the final fit and centring,
 * which use fractions. Failures leave as IDSheetFailure: contextCreationFailed when an input is
 * null or a surface or painter cannot be had, imageCreationFailed when a finished image is null.
 * Nothing is kept between calls.
 */
#include "IDSheetComposer.h"

#include "imaging/ImageLoader.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace pardella {

std::string_view rawValue(IDSheetLayout layout)
{
    // Without a default case, compilers that check switches can report a layout that has no name
    // here; the return at the end covers values outside the enumerators.
    switch (layout) {
    case IDSheetLayout::a4PrintPortrait:
        return "a4PrintPortrait";
    case IDSheetLayout::compactVertical:
        return "compactVertical";
    }
    return {};
}

// Searches by rawValue, so the two directions cannot disagree, but a layout must be in
// allIDSheetLayouts to be found. The match is exact; unknown text gives nullopt.
std::optional<IDSheetLayout> idSheetLayoutFromRaw(std::string_view raw)
{
    for (IDSheetLayout layout : allIDSheetLayouts)
        if (rawValue(layout) == raw)
            return layout;
    return std::nullopt;
}

QString title(IDSheetLayout layout)
{
    switch (layout) {
    case IDSheetLayout::a4PrintPortrait:
        return QStringLiteral("标准 A4 打印页");
    case IDSheetLayout::compactVertical:
        return QStringLiteral("紧凑单图长页");
    }
    return {};
}

const char* description(IDSheetError e)
{
    switch (e) {
    case IDSheetError::contextCreationFailed:
        return "无法创建拼页画布。";
    case IDSheetError::imageCreationFailed:
        return "无法生成拼页图片。";
    }
    return "";
}

namespace {

// Sizes in pixels. verticalReserve is the height kept free of cards and includes the gap between
// them.
struct LayoutConstants {
    qint64 cardWidth; // a4 only; compact derives it from the sides
    qint64 pageWidth;
    qint64 pageHeight;
    qint64 verticalReserve;
    qint64 gap;
};

// 2339 - 400 leaves 1939 for both cards. The gap takes 100 of the reserve, so at least 150 stays
// free above and below.
constexpr LayoutConstants kA4{1250, 1654, 2339, 400, 100};
// Used on the left and right, above, between and below the cards.
constexpr qint64 kCompactMargin = 48;

bool drawableSize(qint64 width, qint64 height)
{
    return width >= 1 && height >= 1 && width <= kMaxSheetSurfaceSide && height <= kMaxSheetSurfaceSide;
}

void requireDrawable(qint64 width, qint64 height)
{
    if (!drawableSize(width, height))
        throw IDSheetFailure(IDSheetError::contextCreationFailed);
}

// A new transparent surface in the canonical format, or contextCreationFailed.
QImage makeSurface(qint64 width, qint64 height)
{
    // Checked while still in 64 bits, because the casts to int below could change a larger value.
    requireDrawable(width, height);
    QImage surface(int(width), int(height), canonicalFormat);
    if (surface.isNull())
        throw IDSheetFailure(IDSheetError::contextCreationFailed);
    // A new QImage has uninitialised pixels.
    surface.fill(Qt::transparent);
    return surface;
}

QImage finished(QImage surface)
{
    if (surface.isNull())
        throw IDSheetFailure(IDSheetError::imageCreationFailed);
    return surface;
}

// Truncation toward zero of a · b / c for positive c, in 64-bit integers so that no
// floating-point artefact (1799.9999...) moves a side by one pixel.
qint64 mulDiv(qint64 a, qint64 b, qint64 c) { return (a * b) / c; }

// Limits the longer side to maxSide and never enlarges: 4000 × 3000 with a limit of 3000 becomes
// 3000 × 2250. An image that already fits is returned as it is, in its own format. The lower bound
// of 1 keeps very thin images alive: 10000 × 2 would otherwise get a height of 0.
QImage scaledDown(const QImage& image, qint64 maxSide)
{
    const qint64 w = image.width();
    const qint64 h = image.height();
    const qint64 m = std::max(w, h);
    if (maxSide >= m)
        return image;
    const qint64 newW = std::max<qint64>(1, mulDiv(w, maxSide, m));
    const qint64 newH = std::max<qint64>(1, mulDiv(h, maxSide, m));
    requireDrawable(newW, newH);
    QImage scaled = toCanonical(image).scaled(int(newW), int(newH), Qt::IgnoreAspectRatio,
                                              Qt::SmoothTransformation);
    if (scaled.isNull())
        throw IDSheetFailure(IDSheetError::contextCreationFailed);
    return finished(toCanonical(scaled));
}

// Exact pixel permutation for quarter turns (clockwise as seen, y down).
QImage quarterTurned(const QImage& image, int r)
{
    // The loop copies pixels as 32-bit words, so source and output must share the canonical
    // format.
    const QImage src = image.format() == canonicalFormat ? image : toCanonical(image);
    const int w = src.width();
    const int h = src.height();
    QImage out = r == 180 ? makeSurface(w, h) : makeSurface(h, w);
    const int outW = out.width();
    const int outH = out.height();
    for (int y = 0; y < outH; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < outW; ++x) {
            int sx = 0;
            int sy = 0;
            // Each output pixel looks up its source pixel. At 90 the top-left output comes from
            // the bottom-left of the source, at 270 from the top-right. r must be 90, 180 or 270,
            // as the last branch takes every other value for 270.
            if (r == 90) {
                sx = y;
                sy = h - 1 - x;
            } else if (r == 180) {
                sx = w - 1 - x;
                sy = h - 1 - y;
            } else {
                sx = w - 1 - y;
                sy = x;
            }
            line[x] = reinterpret_cast<const std::uint32_t*>(src.constScanLine(sy))[sx];
        }
    }
    return finished(out);
}

// Any other angle: turned about the centre on a canvas of the image's own size (corners
// that leave the canvas are cut off, uncovered corners stay transparent).
QImage freelyTurned(const QImage& image, int r)
{
    QImage out = makeSurface(image.width(), image.height());
    QPainter painter(&out);
    if (!painter.isActive())
        throw IDSheetFailure(IDSheetError::contextCreationFailed);
    // Moves the origin to the centre first, so that the rotation turns about it; the image is then
    // drawn from minus half its size.
    painter.translate(out.width() / 2.0, out.height() / 2.0);
    painter.rotate(r);
    painter.drawImage(QRectF(-image.width() / 2.0, -image.height() / 2.0, image.width(), image.height()), image);
    painter.end();
    return finished(out);
}

QImage prepareSide(const QImage& image, int rotationDegrees, qint64 maxSide)
{
    if (image.isNull())
        throw IDSheetFailure(IDSheetError::contextCreationFailed);
    QImage scaled = scaledDown(image, maxSide);
    // The remainder keeps the sign of the input, so negative angles are lifted into 0 to 359: -90
    // becomes 270, and 450 becomes 90.
    int r = rotationDegrees % 360;
    if (r < 0)
        r += 360;
    if (r == 0)
        return scaled;
    if (r % 90 == 0)
        return quarterTurned(scaled, r);
    return freelyTurned(scaled, r);
}

// Draws a card into a fractional rectangle. Large reductions go through Qt's area-averaging
// scaler first; the painter's own smooth path is bilinear and would alias fine print.
void drawCard(QPainter& painter, const QImage& card, const QRectF& rect)
{
    // Rounded up, so the reduced copy is never smaller than its target: a width of 605.94 gives
    // 606, and the painter does only the last fraction.
    const int targetW = std::max(1, int(std::ceil(rect.width())));
    const int targetH = std::max(1, int(std::ceil(rect.height())));
    if (targetW < card.width() || targetH < card.height()) {
        const QImage reduced = card.scaled(targetW, targetH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // If the reduction fails, the full card is drawn instead, with coarser smoothing.
        painter.drawImage(rect, reduced.isNull() ? card : reduced);
    } else {
        painter.drawImage(rect, card);
    }
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the edge, so the border lies one pixel inside the rectangle and one
    // outside.
    painter.setPen(QPen(QColor::fromRgbF(0.83, 0.83, 0.83), 2));
    painter.drawRect(rect);
}

} // namespace

IDSheetPlacement idSheetPlacement(IDSheetLayout layout, QSize preparedFront, QSize preparedBack, int maxWidth)
{
    // At least 1, since the widths are divisors below.
    const qint64 wF = std::max(1, preparedFront.width());
    const qint64 hFpx = std::max(1, preparedFront.height());
    const qint64 wB = std::max(1, preparedBack.width());
    const qint64 hBpx = std::max(1, preparedBack.height());
    const bool compact = layout == IDSheetLayout::compactVertical;

    // Compact uses the wider side, limited to maxWidth, and both cards get this width, so a
    // narrower one is enlarged. Sides 1600 and 900 wide with maxWidth 1200 give 1200, and a page
    // 1296 wide.
    const qint64 cw = compact ? std::min<qint64>(maxWidth, std::max(wF, wB)) : kA4.cardWidth;
    const qint64 hF = std::max<qint64>(1, mulDiv(hFpx, cw, wF));
    const qint64 hB = std::max<qint64>(1, mulDiv(hBpx, cw, wB));

    IDSheetPlacement out;
    out.pageWidth = compact ? cw + 2 * kCompactMargin : kA4.pageWidth;
    out.pageHeight = compact ? hF + hB + 3 * kCompactMargin : kA4.pageHeight;
    const double reserve = compact ? 3 * kCompactMargin : kA4.verticalReserve;
    const double gap = compact ? kCompactMargin : kA4.gap;

    // Shrinks both cards by one factor when they are too tall together. On A4, two sides of 1000 ×
    // 1600 become 2000 high each, so v = 1939 / 4000 and each ends 969.5 high, with top at 150.
    // The compact page grows with its cards, so v is 1 there.
    const double v = std::min(1.0, (double(out.pageHeight) - reserve) / double(hF + hB));
    const double cardW = v * double(cw);
    const double frontH = v * double(hF);
    const double backH = v * double(hB);
    const double x = (double(out.pageWidth) - cardW) / 2;
    const double top = (double(out.pageHeight) - frontH - backH - gap) / 2;
    out.front = QRectF(x, top, cardW, frontH);
    out.back = QRectF(x, top + frontH + gap, cardW, backH);
    return out;
}

// Takes the same steps as composeIDSheet does for a side; for the same pixels, maxSide must be
// twice the maxWidth given there.
QImage prepareCardSide(const QImage& image, int rotationDegrees, int maxSide)
{
    return prepareSide(image, rotationDegrees, maxSide);
}

QImage composeIDSheet(const QImage& front, const QImage& back, int frontRotation, int backRotation,
                      IDSheetLayout layout, int maxWidth)
{
    // Widened before doubling, so that a large maxWidth cannot overflow an int.
    const qint64 sideBound = 2 * qint64(maxWidth);
    const QImage preparedFront = prepareSide(front, frontRotation, sideBound);
    const QImage preparedBack = prepareSide(back, backRotation, sideBound);

    const IDSheetPlacement placement =
        idSheetPlacement(layout, preparedFront.size(), preparedBack.size(), maxWidth);
    QImage page = makeSurface(placement.pageWidth, placement.pageHeight);
    // Replaces the transparent fill, so the uncovered corners of a freely turned card show white.
    page.fill(Qt::white);

    QPainter painter(&page);
    if (!painter.isActive())
        throw IDSheetFailure(IDSheetError::contextCreationFailed);
    // Placement rectangles can have fractional edges, which these hints blend instead of snapping
    // to pixels.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    drawCard(painter, preparedFront, placement.front);
    drawCard(painter, preparedBack, placement.back);
    painter.end();
    return finished(page);
}

} // namespace pardella
