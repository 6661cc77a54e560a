#include "BarcodeDetector.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace pardella {

namespace {

struct PixelBox {
    int left, top, right, bottom; // inclusive
};

// A linear code is reported on the rows where it was decoded. Its bars continue above and
// below; follow them line by line while a line across the bars still shows the pattern of
// the middle scan line (at least 90 % of its dark/light samples), allowing the pattern to
// slide a little from line to line so that slightly tilted codes are followed too. Codes
// read sideways are followed along the columns. The box grows to every line followed.
PixelBox growLinearBox(const QImage& grey, PixelBox box)
{
    const bool sideways = (box.bottom - box.top) > (box.right - box.left);
    // Coordinates across the bars (u, the scan direction) and along them (v).
    const int uSize = sideways ? grey.height() : grey.width();
    const int vSize = sideways ? grey.width() : grey.height();
    auto pixel = [&](int u, int v) {
        return sideways ? int(grey.constScanLine(u)[v]) : int(grey.constScanLine(v)[u]);
    };
    const int u0 = std::clamp(sideways ? box.top : box.left, 0, uSize - 1);
    const int u1 = std::clamp(sideways ? box.bottom : box.right, 0, uSize - 1);
    if (u1 - u0 < 8)
        return box;
    const int vLo = sideways ? box.left : box.top;
    const int vHi = sideways ? box.right : box.bottom;
    const int mid = std::clamp((vLo + vHi) / 2, 0, vSize - 1);

    int lo = 255, hi = 0;
    for (int u = u0; u <= u1; ++u) {
        lo = std::min(lo, pixel(u, mid));
        hi = std::max(hi, pixel(u, mid));
    }
    if (hi - lo < 32)
        return box;
    const int threshold = (lo + hi + 1) / 2;
    std::vector<bool> reference;
    for (int u = u0; u <= u1; ++u)
        reference.push_back(pixel(u, mid) < threshold);

    // Share of the reference pattern found on line v, shifted by `shift` along u.
    auto agreement = [&](int v, int shift) {
        size_t same = 0;
        for (int u = u0; u <= u1; ++u) {
            const int su = u + shift;
            const bool dark = su >= 0 && su < uSize && pixel(su, v) < threshold;
            same += dark == reference[size_t(u - u0)];
        }
        return double(same) / double(reference.size());
    };

    int first = mid, last = mid;
    int shiftAtFirst = 0, shiftAtLast = 0;
    int minShift = 0, maxShift = 0;
    for (int dir : {-1, 1}) {
        int shift = 0;
        for (int v = mid + dir; v >= 0 && v < vSize; v += dir) {
            int bestShift = shift;
            double best = -1;
            for (int s = shift - 2; s <= shift + 2; ++s) {
                const double a = agreement(v, s);
                if (a > best || (a == best && std::abs(s - shift) < std::abs(bestShift - shift))) {
                    best = a;
                    bestShift = s;
                }
            }
            if (best < 0.9)
                break;
            shift = bestShift;
            minShift = std::min(minShift, shift);
            maxShift = std::max(maxShift, shift);
            (dir < 0 ? first : last) = v;
            (dir < 0 ? shiftAtFirst : shiftAtLast) = shift;
        }
    }
    // Lines that cross the whole pattern only span the middle of a tilted code: its corners
    // reach further by the pattern length times the tilt. The tilt is measured over the
    // lines followed, rounded up by one pixel so that it is never underestimated.
    const double slope = double(std::abs(shiftAtLast - shiftAtFirst) + 1) / double(last - first + 1);
    const int reach = int(std::ceil((u1 - u0 + 1) * slope));
    const int sideReach = int(std::ceil(reach * slope));
    first = std::max(0, first - reach);
    last = std::min(vSize - 1, last + reach);
    const int uFirst = std::max(0, u0 + minShift - sideReach);
    const int uLast = std::min(uSize - 1, u1 + maxShift + sideReach);
    if (sideways) {
        box.left = std::min(box.left, first);
        box.right = std::max(box.right, last);
        box.top = std::min(box.top, uFirst);
        box.bottom = std::max(box.bottom, uLast);
    } else {
        box.top = std::min(box.top, first);
        box.bottom = std::max(box.bottom, last);
        box.left = std::min(box.left, uFirst);
        box.right = std::max(box.right, uLast);
    }
    return box;
}

std::optional<QString> payloadOf(const ZXing::Result& r)
{
    switch (r.contentType()) {
    case ZXing::ContentType::Text:
    case ZXing::ContentType::GS1:
    case ZXing::ContentType::ISO15434:
    case ZXing::ContentType::Mixed:
        return QString::fromStdString(r.text());
    default:
        return std::nullopt;
    }
}


// One symbol as read, before its box is grown: the corner points' bounding box in image
// pixels (inclusive).
struct Reading {
    ZXing::BarcodeFormat format;
    std::string text;
    std::optional<QString> payload;
    PixelBox box;
};

PixelBox boundsOf(const ZXing::Position& pos)
{
    PixelBox box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int i = 0; i < 4; ++i) {
        box.left = std::min(box.left, pos[i].x);
        box.right = std::max(box.right, pos[i].x);
        box.top = std::min(box.top, pos[i].y);
        box.bottom = std::max(box.bottom, pos[i].y);
    }
    return box;
}

bool isLinear(ZXing::BarcodeFormat format)
{
    return ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes).testFlag(format);
}

// Adds a reading unless the same symbol is already there: same format and text, and boxes
// that overlap or, for readings of one linear code from different bands, lie apart by less
// than a band (`reach`) or the code's length, whichever is more (bars are never taller
// than that). The boxes of one symbol are joined.
void addReading(std::vector<Reading>& readings, Reading r, int reach = 0)
{
    if (reach > 0)
        reach = std::max({reach, r.box.right - r.box.left, r.box.bottom - r.box.top});
    for (Reading& known : readings) {
        if (known.format != r.format || known.text != r.text)
            continue;
        const bool apartX = r.box.left > known.box.right + reach || known.box.left > r.box.right + reach;
        const bool apartY = r.box.top > known.box.bottom + reach || known.box.top > r.box.bottom + reach;
        if (apartX || apartY)
            continue;
        known.box = {std::min(known.box.left, r.box.left), std::min(known.box.top, r.box.top),
                     std::max(known.box.right, r.box.right), std::max(known.box.bottom, r.box.bottom)};
        return;
    }
    readings.push_back(std::move(r));
}

// Matrix codes with the reader's defaults: try harder, rotated and downscaled copies.
void readMatrixCodes(const ZXing::ImageView& view, std::vector<Reading>& readings)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::MatrixCodes);
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints))
        if (r.isValid())
            addReading(readings, {r.format(), r.text(), payloadOf(r), boundsOf(r.position())});
}

// Linear codes. The reader's "try harder" search compares a code read on several rows with
// a single-row reading of the same code and aborts the process on an assertion when a row
// holds the code twice (a duplicated strip, a label printed twice, a thin image of bars);
// its quick search never makes that comparison. The quick search reads only the first code
// of a row, and only 15 rows around the middle of what it is given, each a 32nd of its
// height apart. So the image is given to it in bands, each 32 of those row steps high
// (padded with white beyond the image's edges) and placed so that the rows read by one band
// overlap the next band's: every part of the image, its edges too, is read with rows as
// close together as the "try harder" search reads them (a 512th of the height, at least
// every row). This is done across, for codes lying level, and again turned by 90 degrees
// for codes standing upright; in each band every code read is painted out and the band read
// again until nothing more is found, so codes side by side on the same rows are all read.
void readLinearCodes(const ZXing::ImageView& view, std::vector<Reading>& readings)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::LinearCodes);
    hints.setTryHarder(false);
    hints.setTryRotate(false);
    hints.setTryDownscale(false);
    constexpr int maxReadsPerBand = 8;
    const int H = view.height();
    for (const bool upright : {false, true}) {
        const ZXing::ImageView turned = upright ? view.rotated(90) : view;
        const int width = turned.width();
        const int height = turned.height();
        const int rowStep = std::max(1, height / 512);
        const int band = 32 * rowStep;       // the quick search then reads every rowStep-th row
        const int firstRead = 9 * rowStep;   // of the band: rows 9...23 row steps from its top
        const int stride = std::max(1, 14 * rowStep * 4 / 5);
        QImage strip(width, band, QImage::Format_Grayscale8);
        if (strip.isNull())
            throw std::bad_alloc();
        for (int start = 0; start < height; start += stride) {
            const int top = start - firstRead; // may lie above the image: padded with white
            for (int y = 0; y < band; ++y) {
                uchar* out = strip.scanLine(y);
                const int row = top + y;
                if (row < 0 || row >= height) {
                    std::memset(out, 255, size_t(width));
                    continue;
                }
                const uint8_t* in = turned.data(0, row);
                for (int x = 0; x < width; ++x, in += turned.pixStride())
                    out[x] = *in;
            }
            for (int pass = 0; pass < maxReadsPerBand; ++pass) {
                const ZXing::ImageView stripView(strip.constBits(), width, band, ZXing::ImageFormat::Lum,
                                                 int(strip.bytesPerLine()));
                bool found = false;
                for (const ZXing::Result& r : ZXing::ReadBarcodes(stripView, hints)) {
                    if (!r.isValid())
                        continue;
                    found = true;
                    const PixelBox inStrip = boundsOf(r.position());
                    // Paint the whole symbol out, bars followed above and below the rows read.
                    const PixelBox bars = growLinearBox(strip, inStrip);
                    const QRect blank = QRect(QPoint(bars.left, bars.top), QPoint(bars.right, bars.bottom))
                                            .adjusted(-2, -2, 2, 2)
                                            .intersected(strip.rect());
                    for (int y = blank.top(); y <= blank.bottom(); ++y)
                        std::memset(strip.scanLine(y) + blank.left(), 255, size_t(blank.width()));
                    ZXing::Position pos = r.position();
                    for (auto& p : pos) {
                        const int u = p.x, v = std::clamp(p.y + top, 0, height - 1); // in the turned view
                        p = upright ? ZXing::PointI{v, H - 1 - u} : ZXing::PointI{u, v};
                    }
                    addReading(readings, {r.format(), r.text(), payloadOf(r), boundsOf(pos)}, band);
                }
                if (!found)
                    break;
            }
        }
    }
}
} // namespace

std::vector<DetectedBarcode> detectBarcodes(QImage grey)
{
    std::vector<DetectedBarcode> out;
    if (grey.isNull() || grey.width() <= 0 || grey.height() <= 0)
        return out;
    if (grey.format() != QImage::Format_Grayscale8)
        grey = grey.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        throw std::bad_alloc(); // a copy that could not be made must not read as "no code"

    std::vector<Reading> readings;
    // Dark codes on light ground, then light codes on dark ground (dark mode, printed
    // negatives): the reader only knows the first, so it is given the inverted image too.
    for (const bool inverted : {false, true}) {
        if (inverted)
            grey.invertPixels(); // in place when the caller handed its copy over
        if (grey.isNull())
            throw std::bad_alloc();
        const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                    int(grey.bytesPerLine()));
        readMatrixCodes(view, readings);
        readLinearCodes(view, readings);
    }
    grey.invertPixels(); // the bars are followed on the image as it came

    const double W = grey.width();
    const double H = grey.height();
    for (const Reading& r : readings) {
        const PixelBox box = isLinear(r.format) ? growLinearBox(grey, r.box) : r.box;
        // Corner points are pixel centres; the box spans the whole pixels.
        const double l = box.left, t = box.top, rr = box.right + 1.0, b = box.bottom + 1.0;
        out.push_back({QRectF(l / W, 1.0 - b / H, (rr - l) / W, (b - t) / H), r.payload});
    }
    return out;
}

} // namespace pardella
