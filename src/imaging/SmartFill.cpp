/*
 * Builds an opaque patch that covers a rectangle with colours continued from its surroundings.
 * Strips of pixels on the four sides are sampled and reduced to one smoothed colour per position
 * along each edge; missing edges borrow colours from the others. The side profiles are then bent
 * to meet the top and bottom ones at the corners, and the interior is interpolated from all four.
 * Fine grain taken from the top and bottom strips is added on top, so that the patch does not look
 * flat.
 */
#include "SmartFill.h"

#include "ImageLoader.h"
#include "ValueTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace pardella {

namespace {

// Rows between two looks at the stop token.
constexpr int cancellationRows = 32;
// Equals the upper limit in stripDepth, so strips of that depth fit the stack arrays in
// edgeColorProfile; raise both together.
constexpr int maxStripValues = 28;

// The element a full ascending sort would put at `index`; the arrays are short (at most 28
// values across a strip, 17 along it), where an insertion sort is the fastest selection.
template <typename T>
T selectAt(T* values, int count, int index)
{
    // Sorts the caller's array in place, so its order is lost; callers refill it before the next
    // selection. index must lie in 0 to count - 1.
    for (int i = 1; i < count; ++i) {
        const T v = values[i];
        int j = i - 1;
        while (j >= 0 && values[j] > v) {
            values[j + 1] = values[j];
            --j;
        }
        values[j + 1] = v;
    }
    return values[index];
}

int reflect(int k, int n)
{
    // Walks back and forth without repeating the end rows: for n = 4 the period is 6 and k = 0 to
    // 6 gives 0, 1, 2, 3, 2, 1, 0. With n = 1 the result is 0 throughout. k must not be negative.
    const int p = n < 2 ? 1 : 2 * n - 2;
    const int e = k % p;
    return e < n ? e : p - e;
}

const FillColor& first(const ColorProfile& p) { return p.front(); }
const FillColor& last(const ColorProfile& p) { return p.back(); }

bool present(const std::optional<ColorProfile>& p) { return p && !p->empty(); }

// Whether the pixels that stand out of a strip's typical brightness are mostly lighter than it:
// light text or marks on a darker ground.
bool lightInkOnDarkGround(const PixelSample& sample)
{
    const size_t count = size_t(sample.width) * size_t(sample.height);
    if (count == 0)
        return false;
    size_t histogram[256] = {};
    for (size_t i = 0; i < count; ++i) {
        const std::uint8_t* px = sample.bytes.data() + 4 * i;
        ++histogram[std::lround(0.2126 * px[0] + 0.7152 * px[1] + 0.0722 * px[2])];
    }
    // The median level: the one at sorted index count / 2.
    int typical = 0;
    // Stops at the latest when the running total passes half the pixels. With 7 pixels at level 30
    // and 3 at level 240, count / 2 is 5, so the loop ends at 30; the 3 light pixels then
    // outnumber 0 dark ones and the result is true.
    for (size_t below = 0; below + histogram[typical] <= count / 2; ++typical)
        below += histogram[typical];
    constexpr int standsOut = 40;
    size_t lighter = 0, darker = 0;
    for (int level = 0; level < 256; ++level) {
        if (level > typical + standsOut)
            lighter += histogram[level];
        else if (level < typical - standsOut)
            darker += histogram[level];
    }
    // A tie, such as a plain strip without marks, counts as dark ink on a light ground.
    return lighter > darker;
}

} // namespace

// Grows with the region between 8 and 28 pixels: height 10 gives 8, height 40 gives 18, and from
// height 63 on it stays at 28.
int stripDepth(int regionHeight) { return std::clamp(int(std::trunc(0.45 * regionHeight)), 8, 28); }

// The upper limit of 8 bounds the median window to 17 values, the fixed size of the array in
// edgeColorProfile. A length of 120 gives radius 4.
int smoothingRadius(int length) { return std::clamp(length / 30, 2, 8); }

std::optional<PixelSample> samplePixels(const QImage& image, const QRect& rect)
{
    // An empty or overhanging rectangle yields no sample. This is how a region touching the image
    // border ends up without a strip on that side.
    if (rect.width() <= 0 || rect.height() <= 0 || !image.rect().contains(rect))
        return std::nullopt;
    QImage source = image;
    QRect area = rect;
    if (image.format() != canonicalFormat) {
        // Copies the rectangle before converting, so only the needed pixels are converted; the
        // area then starts at the origin of that small copy.
        source = image.copy(rect).convertToFormat(canonicalFormat);
        area = QRect(0, 0, rect.width(), rect.height());
        if (source.isNull())
            throw RenderFailure(RedactionRenderError::contextCreationFailed);
    }
    PixelSample sample;
    sample.width = rect.width();
    sample.height = rect.height();
    const size_t rowBytes = size_t(4) * size_t(rect.width());
    try {
        sample.bytes.resize(rowBytes * size_t(rect.height()));
    } catch (const std::bad_alloc&) {
        throw RenderFailure(RedactionRenderError::contextCreationFailed);
    }
    // Rows are stored without padding, so pixel i of the sample starts at byte 4 * i, which the
    // functions below rely on.
    for (int row = 0; row < area.height(); ++row)
        std::memcpy(sample.bytes.data() + rowBytes * size_t(row),
                    source.constScanLine(area.top() + row) + 4 * area.left(), rowBytes);
    return sample;
}

std::optional<ColorProfile> edgeColorProfile(const std::optional<PixelSample>& sample,
                                             StripOrientation orientation, int length)
{
    if (!sample)
        return std::nullopt;
    if (length <= 0)
        return ColorProfile{};
    const bool horizontal = orientation == StripOrientation::horizontal;
    const int along = horizontal ? sample->width : sample->height;
    const int across = horizontal ? sample->height : sample->width;
    if (along <= 0 || across <= 0)
        return std::nullopt;

    // Across the strip the value two thirds up the sorted list skips dark ink on a lighter
    // ground. On a dark ground with light ink (dark mode, white text in a coloured bubble) that
    // value is ink wherever a glyph fills a third of the strip, which would paint bright streaks
    // into the patch: there the value one third up is taken instead, skipping the light ink.
    const int upper = std::min(2 * across / 3, across - 1);
    const int pick = lightInkOnDarkGround(*sample) ? across - 1 - upper : upper;
    // The two strides let the same loops read rows of a vertical strip and columns of a horizontal
    // one.
    const size_t stepAlong = horizontal ? 4 : size_t(4) * size_t(sample->width);
    const size_t stepAcross = horizontal ? size_t(4) * size_t(sample->width) : 4;
    ColorProfile raw(static_cast<size_t>(length));
    std::uint8_t values[3][maxStripValues];
    std::vector<std::uint8_t> wide;
    std::uint8_t* columns[3] = {values[0], values[1], values[2]};
    // Strips deeper than the stack arrays use one heap block split into three channels.
    if (across > maxStripValues) {
        wide.resize(size_t(3) * size_t(across));
        for (int c = 0; c < 3; ++c)
            columns[c] = wide.data() + size_t(c) * size_t(across);
    }
    for (int p = 0; p < length; ++p) {
        // Positions beyond the end of the strip repeat its last line.
        const std::uint8_t* px = sample->bytes.data() + size_t(std::min(p, along - 1)) * stepAlong;
        for (int k = 0; k < across; ++k, px += stepAcross)
            for (int c = 0; c < 3; ++c)
                columns[c][k] = px[c];
        // Each channel is selected on its own, so the result may be a colour that no single pixel
        // has.
        for (int c = 0; c < 3; ++c)
            raw[size_t(p)][size_t(c)] = selectAt(columns[c], across, pick);
    }

    const int r = smoothingRadius(length);
    ColorProfile smoothed(static_cast<size_t>(length));
    double window[2 * 8 + 1];
    for (int p = 0; p < length; ++p) {
        // The window shrinks at the ends: with radius 2, position 0 takes the median of three
        // values. A median drops short outliers but keeps real colour steps, and reading from raw
        // keeps smoothed values out of later windows.
        const int lo = std::max(p - r, 0), hi = std::min(p + r, length - 1);
        const int count = hi - lo + 1;
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < count; ++k)
                window[k] = raw[size_t(lo + k)][size_t(c)];
            smoothed[size_t(p)][size_t(c)] = selectAt(window, count, count / 2);
        }
    }
    return smoothed;
}

ColorProfile reconcileSideProfile(const ColorProfile& side, const FillColor& start, const FillColor& end)
{
    const size_t n = side.size();
    if (n == 0)
        return {};
    // A single entry sits halfway, so it ends up as the mean of start and end.
    auto tAt = [n](size_t i) { return n > 1 ? double(i) / double(n - 1) : 0.5; };
    ColorProfile out = side;
    for (size_t i = 0; i < n; ++i) {
        const double t = tAt(i);
        for (size_t c = 0; c < 3; ++c) {
            // Entries more than 10 away from the straight ramp between the corners are taken for
            // foreign content and replaced. With start 100 and end 120, a side of 104, 180, 118
            // becomes 104, 110, 118.
            const double ramp = start[c] * (1 - t) + end[c] * t;
            if (std::abs(out[i][c] - ramp) > 10)
                out[i][c] = ramp;
        }
    }
    // Copies, not references, because the loop overwrites both ends.
    const FillColor f = out.front(), z = out.back();
    for (size_t i = 0; i < n; ++i) {
        const double t = tAt(i);
        // Spreads the remaining error at each end linearly over the side, so the ends match start
        // and end: 104, 110, 118 becomes 100, 109, 120.
        for (size_t c = 0; c < 3; ++c)
            out[i][c] += (start[c] - f[c]) * (1 - t) + (end[c] - z[c]) * t;
    }
    return out;
}

Texture textureResiduals(const std::optional<PixelSample>& sample)
{
    if (!sample || sample->width <= 0 || sample->height <= 0)
        return {};
    const int w = sample->width, h = sample->height;
    const size_t n = size_t(w) * size_t(h);
    const std::uint8_t* bytes = sample->bytes.data();

    // Window minimum and maximum of the luma, and window sums of each channel, are taken
    // along the rows first and then down the columns (the 5 x 5 window is separable).
    std::vector<double> luma(n), rowMin(n), rowMax(n);
    std::vector<int> rowSum(n * 3);
    for (size_t i = 0; i < n; ++i)
        luma[i] = 0.2126 * bytes[4 * i] + 0.7152 * bytes[4 * i + 1] + 0.0722 * bytes[4 * i + 2];
    for (int row = 0; row < h; ++row) {
        const size_t base = size_t(row) * size_t(w);
        for (int col = 0; col < w; ++col) {
            // Windows are cut at the strip's borders instead of padded, so a corner pixel has 3 x
            // 3 neighbours; count below follows the actual size.
            const int c0 = std::max(col - 2, 0), c1 = std::min(col + 2, w - 1);
            double lo = luma[base + size_t(c0)], hi = lo;
            int sum[3] = {0, 0, 0};
            for (int cc = c0; cc <= c1; ++cc) {
                const size_t i = base + size_t(cc);
                lo = std::min(lo, luma[i]);
                hi = std::max(hi, luma[i]);
                for (int c = 0; c < 3; ++c)
                    sum[c] += bytes[4 * i + size_t(c)];
            }
            const size_t i = base + size_t(col);
            rowMin[i] = lo;
            rowMax[i] = hi;
            for (int c = 0; c < 3; ++c)
                rowSum[3 * i + size_t(c)] = sum[c];
        }
    }

    Texture out(n, FillColor{0, 0, 0});
    for (int row = 0; row < h; ++row) {
        const int r0 = std::max(row - 2, 0), r1 = std::min(row + 2, h - 1);
        for (int col = 0; col < w; ++col) {
            const int c0 = std::max(col - 2, 0), c1 = std::min(col + 2, w - 1);
            double lo = 1e9, hi = -1e9;
            int sum[3] = {0, 0, 0};
            for (int rr = r0; rr <= r1; ++rr) {
                const size_t i = size_t(rr) * size_t(w) + size_t(col);
                lo = std::min(lo, rowMin[i]);
                hi = std::max(hi, rowMax[i]);
                for (int c = 0; c < 3; ++c)
                    sum[c] += rowSum[3 * i + size_t(c)];
            }
            // A luma range above 26 means an edge or ink in the window. The residual stays zero
            // there, so no traces of text are carried into the patch.
            if (hi - lo > 26)
                continue;
            const double count = double((r1 - r0 + 1) * (c1 - c0 + 1));
            const size_t i = size_t(row) * size_t(w) + size_t(col);
            FillColor& res = out[i];
            for (int c = 0; c < 3; ++c) {
                const double r = double(bytes[4 * i + size_t(c)]) - double(sum[c]) / count;
                // Channels need their own limit, since a strong change in blue hardly moves the
                // luma. Against a mean of 120, a value of 130 gives 10, 140 is limited to 15 and
                // 150 is dropped to 0.
                res[size_t(c)] = std::abs(r) > 26 ? 0 : std::clamp(r, -15.0, 15.0);
            }
        }
    }
    return out;
}

QImage makeSmartFillPatch(const QImage& image, const QRect& rect, std::stop_token stop)
{
    const int W = image.width(), H = image.height();
    // Clipping decides the patch size, which is smaller than rect when rect reaches beyond the
    // image.
    const QRect region = rect & image.rect();
    if (region.isEmpty())
        throw RenderFailure(RedactionRenderError::contextCreationFailed);
    // x1 and bottom are exclusive, so they are also the first column and row of the right and
    // bottom strips.
    const int x0 = region.left(), x1 = region.left() + region.width();
    const int top = region.top(), bottom = region.top() + region.height();
    const int RW = x1 - x0, RH = bottom - top;
    const int J = stripDepth(RH);

    const std::optional<PixelSample> topStrip =
        samplePixels(image, QRect(x0, std::max(top - J, 0), RW, std::min(J, top)));
    const std::optional<PixelSample> bottomStrip = samplePixels(image, QRect(x0, bottom, RW, std::min(J, H - bottom)));
    const std::optional<PixelSample> leftStrip =
        samplePixels(image, QRect(std::max(x0 - J, 0), top, std::min(J, x0), RH));
    const std::optional<PixelSample> rightStrip = samplePixels(image, QRect(x1, top, std::min(J, W - x1), RH));

    std::optional<ColorProfile> T = edgeColorProfile(topStrip, StripOrientation::horizontal, RW);
    std::optional<ColorProfile> B = edgeColorProfile(bottomStrip, StripOrientation::horizontal, RW);
    std::optional<ColorProfile> L = edgeColorProfile(leftStrip, StripOrientation::vertical, RH);
    std::optional<ColorProfile> R = edgeColorProfile(rightStrip, StripOrientation::vertical, RH);

    // Chosen before any gap is filled, so it comes from a sampled edge; the fixed fallback applies
    // only when all four are missing, as when the region covers the whole image.
    const FillColor seed = present(T)   ? first(*T)
                           : present(B) ? first(*B)
                           : present(L) ? first(*L)
                           : present(R) ? first(*R)
                                        : fallbackFillColor;
    // A missing top takes the upper end of a side profile, a missing bottom the lower end. Both
    // must be settled before the sides, which borrow the corner colours of the top.
    if (!present(T))
        T = ColorProfile(size_t(RW), present(L) ? first(*L) : present(R) ? first(*R) : seed);
    if (!present(B))
        B = ColorProfile(size_t(RW), present(L) ? last(*L) : present(R) ? last(*R) : seed);
    if (!present(L))
        L = ColorProfile(size_t(RH), first(*T));
    if (!present(R))
        R = ColorProfile(size_t(RH), last(*T));
    // Needed for the interpolation below: once the sides end in the corner colours of top and
    // bottom, the patch meets all four profiles without a step.
    const ColorProfile left = reconcileSideProfile(*L, first(*T), first(*B));
    const ColorProfile right = reconcileSideProfile(*R, last(*T), last(*B));
    const ColorProfile& tp = *T;
    const ColorProfile& bp = *B;

    const Texture TT = textureResiduals(topStrip);
    const Texture BT = textureResiduals(bottomStrip);
    const int TW = topStrip ? topStrip->width : 0, TH = topStrip ? topStrip->height : 0;
    const int BW = bottomStrip ? bottomStrip->width : 0, BH = bottomStrip ? bottomStrip->height : 0;

    QImage patch(RW, RH, canonicalFormat);
    if (patch.isNull())
        throw RenderFailure(RedactionRenderError::contextCreationFailed);

    FillColor TL, TR, BL, BR;
    for (size_t c = 0; c < 3; ++c) {
        // Each corner is the mean of the two profiles that meet there.
        TL[c] = (tp[0][c] + left[0][c]) / 2;
        TR[c] = (tp[size_t(RW - 1)][c] + right[0][c]) / 2;
        BL[c] = (bp[0][c] + left[size_t(RH - 1)][c]) / 2;
        BR[c] = (bp[size_t(RW - 1)][c] + right[size_t(RH - 1)][c]) / 2;
    }

    for (int y = 0; y < RH; ++y) {
        if (y % cancellationRows == 0 && stop.stop_requested())
            throw CancellationError();
        // v runs from 0 in the first row to 1 in the last; a patch one row high uses the middle,
        // which avoids a division by zero. u does the same across.
        const double v = RH > 1 ? double(y) / double(RH - 1) : 0.5;
        // A strip is usually shallower than the patch, so its rows are reused back and forth
        // rather than restarted, which would show as a seam.
        const FillColor* t1Row = TT.empty() ? nullptr : &TT[size_t(reflect(y, TH)) * size_t(TW)];
        const FillColor* t2Row = BT.empty() ? nullptr : &BT[size_t(reflect(RH - 1 - y, BH)) * size_t(BW)];
        uchar* out = patch.scanLine(y);
        for (int x = 0; x < RW; ++x, out += 4) {
            const double u = RW > 1 ? double(x) / double(RW - 1) : 0.5;
            const int d = std::min({x, RW - 1 - x, y, RH - 1 - y});
            // Grain fades towards the border: weight 0.25 on the outermost pixels, then 0.5 and
            // 0.75, and full strength from the fourth pixel inwards.
            const double a = std::min((d + 1) * 0.25, 1.0);
            for (size_t c = 0; c < 3; ++c) {
                // Sums the top-bottom and left-right blends and subtracts the bilinear blend of
                // the corners, which both contain. With all edges at 200 this is 200 + 200 - 200 =
                // 200, and in the first row it reduces to the top profile.
                const double C = tp[size_t(x)][c] * (1 - v) + bp[size_t(x)][c] * v + left[size_t(y)][c] * (1 - u) +
                                 right[size_t(y)][c] * u -
                                 (TL[c] * (1 - u) * (1 - v) + TR[c] * u * (1 - v) + BL[c] * (1 - u) * v +
                                  BR[c] * u * v);
                const double t1 = t1Row ? t1Row[x % TW][c] : 0;
                const double t2 = t2Row ? t2Row[x % BW][c] : 0;
                // The top strip's grain dominates in the upper part and the bottom strip's in the
                // lower, with equal shares halfway.
                const double value = C + (t1 * (1 - v) + t2 * v) * a;
                // The interpolation and the grain can leave the byte range, so the value is
                // limited before the cast.
                out[c] = uchar(std::clamp(std::round(value), 0.0, 255.0));
            }
            // Full alpha makes the colours valid as premultiplied values and lets the patch be
            // copied over the canvas without blending.
            out[3] = 255;
        }
    }
    return patch;
}

} // namespace pardella
