#include "SensitiveDetector.h"

#include "BarcodeDetector.h"
#include "FaceDetector.h"
#include "TextRecognizer.h"
#include "imaging/Geometry.h"

#include <QPainter>

#include <algorithm>
#include <new>
#include <exception>
#include <future>

namespace pardella {

namespace {

// One flattened copy for the barcode and face detectors: transparency laid on white.
QImage flattenedRgb(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.drawImage(0, 0, image);
    p.end();
    return flat;
}

} // namespace

QRectF SensitiveDetector::expandedFaceRect(const QRectF& r)
{
    const double w = r.width();
    const double h = r.height();
    const double left = std::max(0.0, r.left() - 0.25 * w);
    const double right = std::min(1.0, r.right() + 0.25 * w);
    const double top = std::max(0.0, r.top() - 0.45 * h);
    const double bottom = std::min(1.0, r.bottom() + 0.22 * h);
    return QRectF(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
}

std::vector<RedactionRegion> SensitiveDetector::nonTextRegions(const std::vector<DetectedBarcode>& barcodes,
                                                               const std::vector<DetectedFace>& faces)
{
    std::vector<RedactionRegion> out;
    out.reserve(barcodes.size() + faces.size());
    for (const DetectedBarcode& b : barcodes) {
        QRectF r = clampToUnitSquare(recognitionToNormalized(b.box).normalized());
        r = clampToUnitSquare(QRectF(r.x() - 0.006, r.y() - 0.006, r.width() + 0.012, r.height() + 0.012));
        const QString preview = b.payload ? *b.payload : QStringLiteral("二维码/条码");
        out.push_back({QUuid::createUuid(), r, RedactionSource::makeAuto(SensitiveCategory::barcode, preview), true});
    }
    for (const DetectedFace& f : faces) {
        const QRectF r = clampToUnitSquare(recognitionToNormalized(f.box).normalized());
        out.push_back({QUuid::createUuid(), expandedFaceRect(r),
                       RedactionSource::makeAuto(SensitiveCategory::face, QStringLiteral("人脸")), true});
    }
    return out;
}

DetectionSnapshot SensitiveDetector::makeSnapshot(const QImage& image) { return makeSnapshot(image, {}); }

namespace {

DetectionSnapshot performPass(const QImage& image, const RecognitionSettings& settings)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw DetectionError(QStringLiteral("图像无效，无法识别。"));

    // Every detector must be able to start before any work is done.
    const QString textModels = settings.textModelFolder.value_or(QString());
    requireTextRecognition(textModels);
    const FaceDetector faceDetector(settings.faceModelPath.value_or(defaultFaceModelPath()));
    const QStringList languages = settings.preferredLanguages.value_or(systemPreferredLanguages());

    // Barcodes and faces run beside the text recogniser, on one flattened copy made off the
    // calling thread. Each future is awaited before anything leaves this function, so no
    // detector outlives the pass.
    struct NonText {
        std::vector<DetectedBarcode> barcodes;
        std::vector<DetectedFace> faces;
    };
    auto nonText = std::async(std::launch::async, [&image, &faceDetector] {
        const QImage flat = flattenedRgb(image);
        if (flat.isNull())
            throw std::bad_alloc(); // a copy that could not be made must not read as "nothing found"
        auto faces = std::async(std::launch::async, [&flat, &faceDetector] { return faceDetector.detect(flat); });
        NonText found;
        std::exception_ptr barcodeError;
        try {
            const QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
            if (grey.isNull())
                throw std::bad_alloc();
            found.barcodes = detectBarcodes(grey);
        } catch (...) {
            barcodeError = std::current_exception();
        }
        found.faces = faces.get();
        if (barcodeError)
            std::rethrow_exception(barcodeError);
        return found;
    });

    std::vector<RecognizedLine> lines;
    std::exception_ptr textError;
    try {
        lines = recognizeText(image, languages, textModels);
    } catch (...) {
        textError = std::current_exception();
    }
    std::vector<DetectedBarcode> foundBarcodes;
    std::vector<DetectedFace> foundFaces;
    std::exception_ptr nonTextError;
    try {
        NonText found = nonText.get();
        foundBarcodes = std::move(found.barcodes);
        foundFaces = std::move(found.faces);
    } catch (...) {
        nonTextError = std::current_exception();
    }
    if (textError)
        std::rethrow_exception(textError);
    if (nonTextError)
        std::rethrow_exception(nonTextError);

    // The face network answers weakly to the finder patterns of QR codes; a face cannot
    // sit inside a symbol that was decoded.
    foundFaces.erase(std::remove_if(foundFaces.begin(), foundFaces.end(),
                                    [&](const DetectedFace& f) {
                                        return std::any_of(foundBarcodes.begin(), foundBarcodes.end(),
                                                           [&](const DetectedBarcode& b) {
                                                               return b.box.normalized().contains(f.box.center());
                                                           });
                                    }),
                     foundFaces.end());

    DetectionSnapshot snapshot;
    snapshot.observations = std::move(lines);
    snapshot.nonText = SensitiveDetector::nonTextRegions(foundBarcodes, foundFaces);
    return snapshot;
}

} // namespace

DetectionSnapshot SensitiveDetector::makeSnapshot(const QImage& image, const RecognitionSettings& settings)
{
    // Every failure reaches the caller as a DetectionError with a description.
    try {
        return performPass(image, settings);
    } catch (const DetectionError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw DetectionError(QStringLiteral("内存不足，无法完成识别。"));
    } catch (...) {
        throw DetectionError(QStringLiteral("识别过程出现意外错误。"));
    }
}

std::vector<RedactionRegion> SensitiveDetector::detectRegions(const QImage& image, const DetectionOptions& options)
{
    return detectRegions(image, options, {});
}

std::vector<RedactionRegion> SensitiveDetector::detectRegions(const QImage& image, const DetectionOptions& options,
                                                              const RecognitionSettings& settings)
{
    const DetectionSnapshot snapshot = makeSnapshot(image, settings);
    std::vector<RedactionRegion> out;
    for (DetectionCandidate& c : makeCandidates(options, snapshot))
        out.push_back(std::move(c.region));
    return out;
}

} // namespace pardella
