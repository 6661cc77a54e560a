#include "Filters.h"

#include "Geometry.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace pardella {

namespace {

cv::Mat matView(QImage& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
}

uchar toByte(double v) { return uchar(std::clamp(std::lround(v), 0L, 255L)); }

// Copy of `area` of the image composited over opaque white, as 3-channel RGB.
cv::Mat overWhite(const QImage& image, const QRect& area)
{
    cv::Mat out(area.height(), area.width(), CV_8UC3);
    for (int row = 0; row < area.height(); ++row) {
        const uchar* src = image.constScanLine(area.top() + row) + 4 * area.left();
        uchar* dst = out.ptr<uchar>(row);
        for (int x = 0; x < area.width(); ++x, src += 4, dst += 3) {
            const int cover = 255 - src[3];
            dst[0] = uchar(std::min(255, src[0] + cover));
            dst[1] = uchar(std::min(255, src[1] + cover));
            dst[2] = uchar(std::min(255, src[2] + cover));
        }
    }
    return out;
}

// Writes opaque RGB pixels `src` (positioned at `srcOrigin` in the image) into `rect`.
void writeOpaque(QImage& image, const cv::Mat& src, QPoint srcOrigin, const QRect& rect)
{
    for (int row = rect.top(); row <= rect.bottom(); ++row) {
        const uchar* s = src.ptr<uchar>(row - srcOrigin.y()) + 3 * (rect.left() - srcOrigin.x());
        uchar* d = image.scanLine(row) + 4 * rect.left();
        for (int x = 0; x < rect.width(); ++x, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
    }
}

// First pixel of cell `k` on a grid of side `cell` anchored at 0. A cell size a rounding
// error above a whole number must not move every boundary by a pixel.
int cellStart(long k, double cell) { return int(std::ceil(double(k) * cell - 1e-7)); }

long cellIndexOf(int x, double cell)
{
    long k = long(std::floor(double(x) / cell));
    while (k > 0 && cellStart(k, cell) > x)
        --k;
    while (cellStart(k + 1, cell) <= x)
        ++k;
    return k;
}

} // namespace

std::optional<RegionPixels> regionPixels(const QRectF& normalizedRect, int width, int height)
{
    const QRectF r = normalizedRect;
    if (std::isnan(r.x()) || std::isnan(r.y()) || std::isnan(r.width()) || std::isnan(r.height()) ||
        width <= 0 || height <= 0)
        return std::nullopt;
    const QRectF clamped = clampToUnitSquare(r);
    const QSizeF size(clamped.width() * width, clamped.height() * height);
    if (!(size.width() > 0) || !(size.height() > 0))
        return std::nullopt;
    const QRect pixels = normalizedToCoveringPixels(clamped, width, height);
    if (pixels.isEmpty())
        return std::nullopt;
    return RegionPixels{size, pixels};
}

double blurSigma(double h) { return std::clamp(0.55 * h, 14.0, 100.0); }

double pixelCellSize(bool isBarcode, double w, double h)
{
    if (isBarcode)
        return std::max(0.22 * std::max(w, h), 16.0);
    return std::max(0.25 * std::min(w, h), 12.0);
}

void blurRegion(QImage& image, const QRect& rect, double sigma)
{
    const QRect target = rect & image.rect();
    if (target.isEmpty() || !(sigma > 0) || !std::isfinite(sigma))
        return;
    // Beyond about three standard deviations the kernel is zero for 8-bit data. The region
    // plus that margin is taken from the image; where the margin runs past the image, the
    // edge pixels are repeated, which is the image extended infinitely at its edges.
    const int factor = std::max(1, int(sigma / 8));
    const int margin = int(std::ceil(3 * sigma)) + 2 * factor + 2;
    const QRect wanted = target.adjusted(-margin, -margin, margin, margin);
    const QRect area = wanted & image.rect();
    int padRight = wanted.right() - area.right();
    int padBottom = wanted.bottom() - area.bottom();
    // A reduced copy needs whole blocks of `factor` pixels.
    padRight += (factor - wanted.width() % factor) % factor;
    padBottom += (factor - wanted.height() % factor) % factor;
    cv::Mat src;
    cv::copyMakeBorder(overWhite(image, area), src, area.top() - wanted.top(), padBottom,
                       area.left() - wanted.left(), padRight, cv::BORDER_REPLICATE);
    cv::Mat blurred;
    if (factor == 1) {
        cv::GaussianBlur(src, blurred, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    } else {
        // Large sigmas: blur a copy reduced by whole blocks and scale it back; the result
        // stays within a level or two of the exact blur.
        cv::Mat small;
        cv::resize(src, small, cv::Size(src.cols / factor, src.rows / factor), 0, 0, cv::INTER_AREA);
        const double reduced = sigma / factor;
        cv::GaussianBlur(small, small, cv::Size(0, 0), reduced, reduced, cv::BORDER_REPLICATE);
        // Only the blocks under the region (plus one for the interpolation) are scaled back.
        const int bx0 = std::max((target.left() - wanted.left()) / factor - 1, 0);
        const int by0 = std::max((target.top() - wanted.top()) / factor - 1, 0);
        const int bx1 = std::min((target.right() + 1 - wanted.left() + factor - 1) / factor + 1, small.cols);
        const int by1 = std::min((target.bottom() + 1 - wanted.top() + factor - 1) / factor + 1, small.rows);
        cv::resize(small(cv::Rect(bx0, by0, bx1 - bx0, by1 - by0)), blurred,
                   cv::Size((bx1 - bx0) * factor, (by1 - by0) * factor), 0, 0, cv::INTER_LINEAR);
        writeOpaque(image, blurred, wanted.topLeft() + QPoint(bx0 * factor, by0 * factor), target);
        return;
    }
    writeOpaque(image, blurred, wanted.topLeft(), target);
}

void pixelateRegion(QImage& image, const QRect& rect, double cell)
{
    const QRect target = rect & image.rect();
    if (target.isEmpty() || !(cell >= 1) || !std::isfinite(cell))
        return;
    cv::Mat view = matView(image);
    const long kx0 = cellIndexOf(target.left(), cell), kx1 = cellIndexOf(target.right(), cell);
    const long ky0 = cellIndexOf(target.top(), cell), ky1 = cellIndexOf(target.bottom(), cell);
    for (long ky = ky0; ky <= ky1; ++ky) {
        for (long kx = kx0; kx <= kx1; ++kx) {
            const QRect cellRect = QRect(QPoint(cellStart(kx, cell), cellStart(ky, cell)),
                                         QPoint(cellStart(kx + 1, cell) - 1, cellStart(ky + 1, cell) - 1)) &
                                   image.rect();
            const QRect out = cellRect & target;
            if (out.isEmpty())
                continue;
            // The mean of premultiplied pixels over white: colour + (255 - alpha).
            const cv::Scalar m =
                cv::mean(view(cv::Rect(cellRect.x(), cellRect.y(), cellRect.width(), cellRect.height())));
            const double cover = 255 - m[3];
            view(cv::Rect(out.x(), out.y(), out.width(), out.height()))
                .setTo(cv::Scalar(toByte(m[0] + cover), toByte(m[1] + cover), toByte(m[2] + cover), 255));
        }
    }
}

} // namespace pardella
