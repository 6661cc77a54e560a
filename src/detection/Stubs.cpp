// Placeholders until the real implementations land.
#include "SensitiveDetector.h"

namespace pardella {

DetectionSnapshot SensitiveDetector::makeSnapshot(const QImage&) { return {}; }

std::vector<DetectionCandidate> SensitiveDetector::makeCandidates(const DetectionOptions&,
                                                                  const DetectionSnapshot& snapshot)
{
    std::vector<DetectionCandidate> out;
    for (size_t i = 0; i < snapshot.nonText.size(); ++i)
        out.push_back({QStringLiteral("nontext:%1").arg(i), snapshot.nonText[i]});
    return out;
}

std::vector<RedactionRegion> SensitiveDetector::detectRegions(const QImage& image, const DetectionOptions& options)
{
    std::vector<RedactionRegion> out;
    for (auto& c : makeCandidates(options, makeSnapshot(image)))
        out.push_back(c.region);
    return out;
}

} // namespace pardella
