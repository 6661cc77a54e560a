/*
 * Resamples canonical bitmaps and flattens transparency, with OpenCV reading and writing directly
 * in the memory of Qt images, so both functions depend on rows of four-byte premultiplied pixels.
 */
#include "ImageScaling.h"

#include "ImageLoader.h"
#include "ValueTypes.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace pardella::scaling {

QImage resized(const QImage& canonical, int width, int height)
{
    if (canonical.isNull() || canonical.format() != canonicalFormat || width < 1 || height < 1 ||
        qint64(width) * height > maxPixels)
        throw ImageFailure(PardellaImageError::normalizationFailed);
    QImage out(width, height, canonicalFormat);
    if (out.isNull())
        throw ImageFailure(PardellaImageError::normalizationFailed);
    // Equal sizes need no filter. The copy goes row by row because the two bitmaps may have
    // different line strides.
    if (out.size() == canonical.size()) {
        for (int y = 0; y < height; ++y)
            std::memcpy(out.scanLine(y), canonical.constScanLine(y), size_t(width) * 4);
        return out;
    }
    try {
        const cv::Mat src(canonical.height(), canonical.width(), CV_8UC4, const_cast<uchar*>(canonical.constBits()),
                          size_t(canonical.bytesPerLine()));
        cv::Mat dst(height, width, CV_8UC4, out.bits(), size_t(out.bytesPerLine()));
        // One enlarged side is enough to select bilinear: 100 x 100 to 50 x 200 does not count as
        // shrinking.
        const bool shrinking = width <= canonical.width() && height <= canonical.height();
        cv::resize(src, dst, dst.size(), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
        if (dst.data != out.bits()) // OpenCV never reallocates a destination of the right size
            throw ImageFailure(PardellaImageError::normalizationFailed);
    } catch (const cv::Exception&) {
        throw ImageFailure(PardellaImageError::normalizationFailed);
    }
    return out;
}

void compositeOverWhite(QImage& canonical)
{
    const int width = canonical.width();
    for (int y = 0; y < canonical.height(); ++y) {
        uchar* p = canonical.scanLine(y);
        for (int x = 0; x < width; ++x, p += 4) {
            // Premultiplied colour does not exceed its alpha, so the sums fit in a byte: with
            // alpha 128, a channel of 128 becomes 255 and one of 0 becomes 127.
            const uchar inverse = uchar(255 - p[3]);
            p[0] = uchar(p[0] + inverse);
            p[1] = uchar(p[1] + inverse);
            p[2] = uchar(p[2] + inverse);
            p[3] = 255;
        }
    }
}

} // namespace pardella::scaling
