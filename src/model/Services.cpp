/*
 * Forwards the model's recognition and imaging calls to the detector, loader, renderer and encoder
 * functions. The two classes keep no state of their own, so each result depends on the arguments
 * and on the function called.
 */
#include "Services.h"

#include "detection/SensitiveDetector.h"
#include "imaging/ImageEncoder.h"
#include "imaging/RedactionRenderer.h"
#include "imaging/TargetSizeEncoder.h"

namespace pardella {

DetectionSnapshot SensitiveRecognizer::makeSnapshot(const QImage& image)
{
    return SensitiveDetector::makeSnapshot(image);
}

// Works from a finished snapshot, so changed options can be applied without repeating the
// expensive recognition pass.
std::vector<DetectionCandidate> SensitiveRecognizer::makeCandidates(const DetectionOptions& options,
                                                                    const DetectionSnapshot& snapshot)
{
    return SensitiveDetector::makeCandidates(options, snapshot);
}

LoadedImage ImagingService::decode(const QByteArray& bytes) { return decodeLoadedImage(bytes); }

LoadedImage ImagingService::fromImage(const QImage& image) { return loadedImageFromQImage(image); }

QImage ImagingService::render(const QImage& image, const std::vector<RedactionRegion>& regions, RedactionStyle style,
                              const WatermarkConfig& watermark, std::stop_token stop)
{
    // The token is passed by value and moved on, which spares a reference count update on the
    // shared stop state.
    return renderRedactedImage(image, regions, style, watermark, std::move(stop));
}

QByteArray ImagingService::encode(const QImage& image, const ExportFormat& format, double scale)
{
    return encodeWithoutMetadata(image, format, scale);
}

TargetSizeResult ImagingService::encodeToTarget(const QImage& image, qint64 targetBytes, bool sharpen,
                                                std::stop_token stop)
{
    return encodeToTargetSize(image, targetBytes, sharpen, std::move(stop));
}

} // namespace pardella
