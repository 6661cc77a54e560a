#include "ImageEncoder.h"

#include "ImageLoader.h"
#include "ImageScaling.h"
#include "PngJpegCodec.h"

#include <cmath>
#include <new>

namespace pardella {

QByteArray encodeWithoutMetadata(const QImage& image, const ExportFormat& format, double scale)
{
    if (image.isNull())
        throw ImageFailure(PardellaImageError::finalizationFailed);
    // Only the pixels go on: the encoders below never look at the image's text, profile or
    // resolution, whatever the source attached to it.
    QImage pixels = image.format() == canonicalFormat ? image : image.convertToFormat(canonicalFormat);
    if (pixels.isNull())
        throw ImageFailure(PardellaImageError::normalizationFailed);

    if (scale != 1.0) {
        if (!std::isfinite(scale) || scale <= 0)
            throw ImageFailure(PardellaImageError::normalizationFailed);
        // Each side on its own, halves away from zero, at least 1.
        const double w = std::max(1.0, std::round(pixels.width() * scale));
        const double h = std::max(1.0, std::round(pixels.height() * scale));
        if (w * h > double(scaling::maxPixels))
            throw ImageFailure(PardellaImageError::normalizationFailed);
        pixels = scaling::resized(pixels, int(w), int(h));
    }

    try {
        if (format.isPNG())
            return codec::writePng(pixels);
        return codec::writeJpeg(pixels, format.quality);
    } catch (const std::bad_alloc&) {
        throw ImageFailure(PardellaImageError::finalizationFailed);
    }
}

} // namespace pardella
