// Face boxes from the BlazeFace (back camera, 256x256) network run through OpenCV's DNN
// module.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QRectF>
#include <QString>

#include <vector>

namespace pardella {

struct DetectedFace {
    QRectF box; // recognition space: origin bottom left, fractions of the image
    float score = 0;
};

// Where the model is looked for: the environment variable PARDELLA_FACE_MODEL when set,
// else beside the installed program or in the build tree (findDataFile).
QString defaultFaceModelPath();

// Loads the model once per thread and path; throws DetectionError when it is missing or
// unreadable.
class FaceDetector {
public:
    explicit FaceDetector(const QString& modelPath = defaultFaceModelPath());
    ~FaceDetector();
    FaceDetector(const FaceDetector&) = delete;
    FaceDetector& operator=(const FaceDetector&) = delete;

    // Faces on an image (any format; transparency is laid on white), strongest first.
    std::vector<DetectedFace> detect(const QImage& image) const;

private:
    struct Impl;
    Impl* impl_;
};

// The decoding steps, usable without the network.
namespace blazeface {

inline constexpr int inputSize = 256;
inline constexpr float minScore = 0.5f;
inline constexpr float suppressionIoU = 0.3f;
// Images whose longer side exceeds tilingFrom pixels are also searched in overlapping
// square tiles (at most maxTiles, each at least minTile pixels), so small faces are found.
inline constexpr int tilingFrom = 1600;
inline constexpr int minTile = 512;
inline constexpr int maxTiles = 12;

// The windows searched on an image of this size: the whole image first, then the tiles.
std::vector<QRect> windows(QSize size);

// Anchor centres in input fractions: a 16x16 grid with 2 anchors per cell, then an 8x8
// grid with 6, row by row.
const std::vector<QPointF>& anchors();

// One raw detection in input fractions (origin top left, y down).
struct Candidate {
    QRectF box;
    float score;
};

// Scores (logits, one per anchor) and box regressions (16 values per anchor: centre
// offset, size, six key points, in input pixels) to the candidates above minScore.
std::vector<Candidate> decode(const float* scores, const float* boxes, size_t anchorCount);

// Weighted non-maximum suppression: each group of candidates overlapping the strongest by
// more than suppressionIoU is merged into one box averaged by score.
std::vector<Candidate> suppress(std::vector<Candidate> candidates);

} // namespace blazeface

} // namespace pardella
