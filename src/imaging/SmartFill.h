// The smart solid fill: an opaque patch whose colours continue those around a region.
// Four strips just outside the region's edges are reduced to smoothed colour profiles,
// blended across the region as a Coons patch, and a faint copy of the fine texture of the
// strips above and below is added back.
#pragma once

#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

namespace pardella {

// Pixels of one strip: RGBA premultiplied bytes, rows from the top, 4 * width per row.
struct PixelSample {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

// R, G, B on the 0...255 scale.
using FillColor = std::array<double, 3>;
using ColorProfile = std::vector<FillColor>;
// Per strip pixel (row by row) an R, G, B residual in -15...15.
using Texture = std::vector<FillColor>;

enum class StripOrientation { horizontal, vertical };

inline constexpr FillColor fallbackFillColor = {192, 192, 192};

// Depth of the sampled strips for a region `regionHeight` pixels high: 0.45 RH within 8...28.
int stripDepth(int regionHeight);
// Radius of the profile smoothing: length div 30 within 2...8.
int smoothingRadius(int length);

// The pixels of `rect` (raster, row 0 on top). Nothing when the rectangle is empty or
// does not lie inside the image.
std::optional<PixelSample> samplePixels(const QImage& image, const QRect& rect);

// One colour per position along the strip's edge: the value at index min(2n/3, n - 1) of the
// n sorted values across the strip, then a median over a window of the smoothing radius.
std::optional<ColorProfile> edgeColorProfile(const std::optional<PixelSample>& sample,
                                             StripOrientation orientation, int length);

// Replaces side values more than 10 away from the ramp between the two corners, then bends
// the profile so that it starts at `start` and ends at `end`.
ColorProfile reconcileSideProfile(const ColorProfile& side, const FillColor& start, const FillColor& end);

// Fine detail of a strip: each channel minus its 5 x 5 mean, dropped where the window's
// luma range or the residual is above 26, limited to -15...15.
Texture textureResiduals(const std::optional<PixelSample>& sample);

// Builds the opaque patch for `rect` (raster, whole pixels, not empty, inside `image`) from
// the untouched image. Throws RenderFailure, or CancellationError when `stop` is triggered
// (checked before every 32 patch rows).
QImage makeSmartFillPatch(const QImage& image, const QRect& rect, std::stop_token stop = {});

} // namespace pardella
