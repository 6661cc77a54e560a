/*
 * Converts rectangles between the top-left, bottom-left and whole-pixel coordinate spaces. The
 * functions keep no state and can be called in any order. Negative sizes are straightened in most
 * of them before edges are compared or flipped, while recognitionToNormalized flips the rectangle
 * as it stands.
 */
#include "Geometry.h"

#include <algorithm>
#include <cmath>

namespace pardella {

namespace {

double clampEdge(double v)
{
    if (std::isnan(v))
        return 0;
    if (v <= 0)
        return 0;
    if (v > 1)
        return 1;
    return v;
}

double nanToZero(double v) { return std::isnan(v) ? 0 : v; }

// trunc() limited to the int range; NaN gives 0.
int truncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    // Limited before the cast, because converting a double outside the int range is undefined
    // behaviour.
    v = std::clamp(v, -2147483648.0, 2147483647.0);
    return int(std::trunc(v));
}

} // namespace

QRectF clampToUnitSquare(const QRectF& rect)
{
    const double x = nanToZero(rect.x());
    const double y = nanToZero(rect.y());
    const double w = nanToZero(rect.width());
    const double h = nanToZero(rect.height());
    // Both edges straight from the origin, so a negative infinite size keeps its finite edge.
    const double minX = clampEdge(std::min(x, x + w));
    const double minY = clampEdge(std::min(y, y + h));
    const double maxX = clampEdge(std::max(x, x + w));
    const double maxY = clampEdge(std::max(y, y + h));
    return QRectF(minX, minY, std::max(0.0, maxX - minX), std::max(0.0, maxY - minY));
}

QRectF normalizedToDrawing(const QRectF& n, double width, double height)
{
    // Straightened first so that bottom() is the lower edge on screen, which becomes the drawing
    // origin. In a 100 x 200 image, y 0.2 with height 0.4 ends at 0.6 and gives y = (1 - 0.6) *
    // 200 = 80, height 80.
    const QRectF s = n.normalized();
    return QRectF(s.left() * width, (1 - s.bottom()) * height, s.width() * width, s.height() * height);
}

QRectF recognitionToNormalized(const QRectF& r)
{
    return QRectF(r.x(), 1 - r.y() - r.height(), r.width(), r.height());
}

QRect drawingToRaster(const QRectF& d, int imageHeight)
{
    const QRectF s = d.normalized();
    const int x0 = truncToInt(s.left());
    const int x1 = truncToInt(s.right());
    // The y axis flips, so the upper drawing edge gives the top row: with height 100, y 10...30
    // becomes rows 70 up to, not including, 90.
    const int top = imageHeight - truncToInt(s.bottom());
    const int bottom = imageHeight - truncToInt(s.top());
    return QRect(x0, top, x1 - x0, bottom - top);
}

bool isFiniteRect(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

QRect normalizedToCoveringPixels(const QRectF& normalized, int width, int height)
{
    if (!isFiniteRect(normalized) || width <= 0 || height <= 0)
        return QRect();
    const QRectF s = normalized.normalized();
    // Floor and ceil widen outward: at width 100, 0.101...0.205 covers columns 10 to 20. Clamping
    // as doubles keeps the int casts below in range.
    const double x0 = std::clamp(std::floor(s.left() * width), 0.0, double(width));
    const double x1 = std::clamp(std::ceil(s.right() * width), 0.0, double(width));
    const double y0 = std::clamp(std::floor(s.top() * height), 0.0, double(height));
    const double y1 = std::clamp(std::ceil(s.bottom() * height), 0.0, double(height));
    if (x1 <= x0 || y1 <= y0)
        return QRect();
    return QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

} // namespace pardella
