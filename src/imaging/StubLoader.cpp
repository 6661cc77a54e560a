// Placeholder until the real implementation lands; delete this file when it does.
#include "ImageEncoder.h"
#include "ImageLoader.h"
#include "RedactionRenderer.h"
#include "TargetSizeEncoder.h"

namespace pardella {

const ImageMetadataReport& ImageMetadataReport::empty()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const ImageMetadataReport report;
    return report;
}

LoadedImage decodeLoadedImage(const QByteArray&) { throw ImageFailure(PardellaImageError::invalidImage); }

LoadedImage loadedImageFromQImage(const QImage& image)
{
    // Checked before toCanonical, which hands a null image back unchanged instead of failing.
    if (image.isNull())
        throw ImageFailure(PardellaImageError::decodingFailed);
    return LoadedImage{toCanonical(image), 1, ImageMetadataReport::empty(), std::nullopt};
}

QImage normalizeOrientation(const QImage& image, std::uint32_t) { return image; }

QImage toCanonical(const QImage& image)
{
    if (image.isNull())
        return image;
    // When the image already has canonicalFormat, Qt returns it sharing the same pixels, without
    // converting.
    return image.convertToFormat(canonicalFormat);
}

} // namespace pardella
