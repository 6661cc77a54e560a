// Pixel operations of the renderer on images in the canonical format (RGBA premultiplied):
// region rectangles, Gaussian blur and pixelation of one region at a time. Every filter
// reads the image composited over opaque white with its edge pixels extended outward,
// and writes opaque pixels into the region only.
#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>

#include <optional>

namespace pardella {

// A region's place in a W x H image. `size` is the exact width and height of the region
// rectangle intersected with the image (in pixels, unrounded); `pixels` is the smallest
// whole-pixel raster rectangle covering that intersection, so that no edge pixel keeps
// original content. Nothing when the rectangle is not finite or misses the image.
struct RegionPixels {
    QSizeF size;
    QRect pixels;
};
std::optional<RegionPixels> regionPixels(const QRectF& normalizedRect, int width, int height);

// Standard deviation of the blur for a region `h` pixels high: 0.55 h within 14...100.
double blurSigma(double h);

// Cell size of the pixelation: barcodes max(0.22 max(w, h), 16), anything else
// max(0.25 min(w, h), 12).
double pixelCellSize(bool isBarcode, double w, double h);

// Gaussian blur of standard deviation `sigma`, written into `rect` of `image` (which must be
// in the canonical format). Only the rectangle plus a margin of the kernel's reach is read;
// large sigmas blur a reduced copy and scale it back.
void blurRegion(QImage& image, const QRect& rect, double sigma);

// Square cells of side `cell` on a grid anchored at the image origin; each cell is the mean
// colour of the whole cell (also the part outside `rect`), written into `rect` only.
void pixelateRegion(QImage& image, const QRect& rect, double cell);

} // namespace pardella
