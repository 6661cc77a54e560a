// The two halves of detection: the expensive recognition pass (text, barcodes, faces) and
// the cheap, repeatable candidate step that applies the rules for the chosen options.
#pragma once

#include "DetectionTypes.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pardella {

struct DetectedBarcode;
struct DetectedFace;

// What the recognition pass takes from the environment; unset fields use the system's
// preferred languages, the face model found by defaultFaceModelPath() and the installed text
// recognition models.
struct RecognitionSettings {
    std::optional<QStringList> preferredLanguages;
    std::optional<QString> faceModelPath;
    std::optional<QString> textModelFolder;
};

class SensitiveDetector {
public:
    // Runs the recognition pass over an upright image; blocking, callable from any thread,
    // no cancellation points. Text, barcodes and faces are recognised at the same time.
    // Throws DetectionError when a detector cannot run; nothing partial is returned.
    static DetectionSnapshot makeSnapshot(const QImage& image);
    static DetectionSnapshot makeSnapshot(const QImage& image, const RecognitionSettings& settings);

    // Keyed candidates for the options, sorted by the top edge of their regions.
    // Throws DetectionError when placing a text range fails.
    static std::vector<DetectionCandidate> makeCandidates(const DetectionOptions& options,
                                                          const DetectionSnapshot& snapshot);

    // makeSnapshot then makeCandidates; the candidates' regions in candidate order.
    static std::vector<RedactionRegion> detectRegions(const QImage& image, const DetectionOptions& options);
    static std::vector<RedactionRegion> detectRegions(const QImage& image, const DetectionOptions& options,
                                                      const RecognitionSettings& settings);

    // A face box (normalized, origin top left) grown over hair and chin, within the unit
    // square.
    static QRectF expandedFaceRect(const QRectF& face);

    // The snapshot's non-text regions: one per barcode in order, then one per face, each
    // with a fresh id. Boxes come in recognition space.
    static std::vector<RedactionRegion> nonTextRegions(const std::vector<DetectedBarcode>& barcodes,
                                                       const std::vector<DetectedFace>& faces);
};

} // namespace pardella
