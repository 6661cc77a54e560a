// The two halves of detection: the expensive recognition pass (text, barcodes, faces) and
// the cheap, repeatable candidate step that applies the rules for the chosen options.
#pragma once

#include "DetectionTypes.h"

#include <QImage>

#include <vector>

namespace pardella {

class SensitiveDetector {
public:
    // Runs the recognition pass over an upright image; blocking, callable from any thread,
    // no cancellation points. Throws DetectionError when a detector cannot run.
    static DetectionSnapshot makeSnapshot(const QImage& image);

    // Keyed candidates for the options, sorted by the top edge of their regions.
    // Throws DetectionError when placing a text range fails.
    static std::vector<DetectionCandidate> makeCandidates(const DetectionOptions& options,
                                                          const DetectionSnapshot& snapshot);

    // makeSnapshot then makeCandidates; the candidates' regions in candidate order.
    static std::vector<RedactionRegion> detectRegions(const QImage& image, const DetectionOptions& options);
};

} // namespace pardella
