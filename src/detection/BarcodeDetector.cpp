#include "BarcodeDetector.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <climits>

namespace pardella {

namespace {

struct PixelBox {
    int left, top, right, bottom; // inclusive
};

// A linear code is reported on the rows where it was decoded. Its bars continue above and
// below; follow them while a line across the bars keeps nearly the same dark/light
// pattern as the middle scan line, so the box covers the whole symbol. Codes read
// sideways are followed along the columns instead.
PixelBox growLinearBox(const QImage& grey, PixelBox box)
{
    const bool sideways = (box.bottom - box.top) > (box.right - box.left);
    // Coordinates along the bars (u) and across them (v).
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

    auto matches = [&](int v) {
        size_t same = 0;
        for (int u = u0; u <= u1; ++u)
            same += (pixel(u, v) < threshold) == reference[size_t(u - u0)];
        return same * 10 >= reference.size() * 9;
    };
    int first = mid;
    while (first > 0 && matches(first - 1))
        --first;
    int last = mid;
    while (last < vSize - 1 && matches(last + 1))
        ++last;
    if (sideways) {
        box.left = std::min(box.left, first);
        box.right = std::max(box.right, last);
    } else {
        box.top = std::min(box.top, first);
        box.bottom = std::max(box.bottom, last);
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
