#include "BarcodeDetector.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <climits>
#include <cmath>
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

} // namespace

std::vector<DetectedBarcode> detectBarcodes(const QImage& greyIn)
{
    std::vector<DetectedBarcode> out;
    if (greyIn.isNull() || greyIn.width() <= 0 || greyIn.height() <= 0)
        return out;
    const QImage grey = greyIn.format() == QImage::Format_Grayscale8
                            ? greyIn
                            : greyIn.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        throw std::bad_alloc(); // a copy that could not be made must not read as "no code"

    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    // Two reads: matrix codes with the reader's defaults (try harder, rotated and downscaled
    // copies), then linear codes without downscaled copies. The reader aborts the process
    // when it compares a linear code found on several rows with the same code found again
    // in a downscaled copy; the full-size read also reports all the rows it decoded, which
    // gives the linear code its full height.
    ZXing::DecodeHints matrixHints;
    matrixHints.setFormats(ZXing::BarcodeFormat::MatrixCodes);
    ZXing::DecodeHints linearHints;
    linearHints.setFormats(ZXing::BarcodeFormat::LinearCodes);
    linearHints.setTryDownscale(false);
    ZXing::Results results = ZXing::ReadBarcodes(view, matrixHints);
    for (ZXing::Result& r : ZXing::ReadBarcodes(view, linearHints))
        results.push_back(std::move(r));

    const double W = grey.width();
    const double H = grey.height();
    for (const ZXing::Result& r : results) {
        if (!r.isValid())
            continue;
        const auto& pos = r.position();
        PixelBox box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int i = 0; i < 4; ++i) {
            box.left = std::min(box.left, pos[i].x);
            box.right = std::max(box.right, pos[i].x);
            box.top = std::min(box.top, pos[i].y);
            box.bottom = std::max(box.bottom, pos[i].y);
        }
        if ((ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes)).testFlag(r.format()))
            box = growLinearBox(grey, box);
        // Corner points are pixel centres; the box spans the whole pixels.
        const double l = box.left, t = box.top, rr = box.right + 1.0, b = box.bottom + 1.0;
        out.push_back({QRectF(l / W, 1.0 - b / H, (rr - l) / W, (b - t) / H), payloadOf(r)});
    }
    return out;
}

} // namespace pardella
