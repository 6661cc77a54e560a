// Placeholder until the candidate step lands.
#include "SensitiveDetector.h"

namespace pardella {

// Turns the snapshot's non-text entries into candidates in their order. Ids are positions,
// starting at "nontext:0"; the options have no influence here.
std::vector<DetectionCandidate> SensitiveDetector::makeCandidates(const DetectionOptions&,
                                                                  const DetectionSnapshot& snapshot)
{
    std::vector<DetectionCandidate> out;
    for (size_t i = 0; i < snapshot.nonText.size(); ++i)
        out.push_back({QStringLiteral("nontext:%1").arg(i), snapshot.nonText[i]});
    return out;
}

} // namespace pardella
