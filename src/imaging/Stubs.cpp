// Placeholders until the real implementations land; each file that implements one of
// these removes it from here.
#include "ImageEncoder.h"
#include "ImageLoader.h"
#include "RedactionRenderer.h"
#include "TargetSizeEncoder.h"

namespace pardella {

const ImageMetadataReport& ImageMetadataReport::empty()
{
    // One shared report for all callers, initialised once even when several threads make the first
    // call together.
    static const ImageMetadataReport report;
    return report;
}

LoadedImage decodeLoadedImage(const QByteArray&) { throw ImageFailure(PardellaImageError::invalidImage); }

LoadedImage loadedImageFromQImage(const QImage& image)
{
    // A null image has to be turned away here: toCanonical passes null through, so it would
    // otherwise end up inside a LoadedImage.
    if (image.isNull())
        throw ImageFailure(PardellaImageError::decodingFailed);
    return LoadedImage{toCanonical(image), 1, ImageMetadataReport::empty(), std::nullopt};
}

QImage normalizeOrientation(const QImage& image, std::uint32_t) { return image; }

QImage toCanonical(const QImage& image)
{
    // Null in, null out. Callers that need a failure must test for it themselves, as
    // loadedImageFromQImage does.
    if (image.isNull())
        return image;
    // An image already in canonicalFormat comes back as an implicitly shared copy, so repeated
    // calls cost little.
    return image.convertToFormat(canonicalFormat);
}

QByteArray encodeWithoutMetadata(const QImage&, const ExportFormat&, double)
{
    throw ImageFailure(PardellaImageError::destinationFailed);
}

TargetSizeResult encodeToTargetSize(const QImage&, qint64, bool, std::stop_token)
{
    throw ImageFailure(PardellaImageError::destinationFailed);
}

QImage renderRedactedImage(const QImage& image, const std::vector<RedactionRegion>&, RedactionStyle,
                           const WatermarkConfig&, std::stop_token)
{
    return image.copy();
}

} // namespace pardella
