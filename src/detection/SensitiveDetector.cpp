#include "SensitiveDetector.h"

#include "BarcodeDetector.h"
#include "FaceDetector.h"
#include "TextRecognizer.h"
#include "imaging/Geometry.h"

#include <algorithm>
#include <new>
#include <exception>
#include <future>
#include <system_error>

namespace pardella {

namespace {

// The barcode reader's input: luminance of the image laid on white, one byte per pixel and
// the only full-size copy the non-text detectors make.
QImage greyOnWhite(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    const QImage src = image.format() == QImage::Format_RGBA8888_Premultiplied ||
                               image.format() == QImage::Format_RGBX8888
                           ? image
                           : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QImage grey(src.size(), QImage::Format_Grayscale8);
    if (src.isNull() || grey.isNull())
        throw std::bad_alloc(); // a copy that could not be made must not read as "nothing found"
    for (int y = 0; y < src.height(); ++y) {
        const uchar* p = src.constScanLine(y);
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < src.width(); ++x, p += 4) {
            const unsigned white = 255u - p[3]; // premultiplied colour over white: c + (255 - a)
            out[x] = uchar(((p[0] + white) * 77u + (p[1] + white) * 150u + (p[2] + white) * 29u + 128u) >> 8);
        }
    }
    return grey;
}

// Runs `work` on a thread of its own, or on the calling thread when no thread can be had
// (the limits of the process are reached): the pass gets slower, never fails for it.
template <typename Work>
auto beside(const Work& work) -> std::future<decltype(work())>
{
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, work);
    }
}

// Images above this many pixels run their detectors one after the other instead of side by
// side, so that the working copies of the text recogniser and of the barcode reader are
// never held at once next to an image of hundreds of megabytes.
constexpr qint64 concurrentPassPixels = qint64(48) * 1000 * 1000;

// Faces inside a decoded code that score below this are taken for answers of the network
// to the code's finder patterns. Measured on QR codes of three error-correction levels and
// four sizes, alone on a page: at most 0.50 (the network's own threshold); real faces drawn
// into the middle of a code that still reads, as avatar contact codes are made: 0.83-0.89.
constexpr float weakFaceInCodeScore = 0.7f;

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
    const FaceDetector faceDetector(settings.faceModelPath ? *settings.faceModelPath : defaultFaceModelPath());
    const QStringList languages = settings.preferredLanguages.value_or(systemPreferredLanguages());

    // Barcodes and faces run beside the text recogniser (one after the other on very large
    // images). Each future is awaited before anything leaves this function, so no detector
    // outlives the pass.
    struct NonText {
        std::vector<DetectedBarcode> barcodes;
        std::vector<DetectedFace> faces;
    };
    const bool sideBySide = qint64(image.width()) * image.height() <= concurrentPassPixels;
    const auto findNonText = [&image, &faceDetector, sideBySide] {
        const auto findFaces = [&image, &faceDetector] { return faceDetector.detect(image); };
        std::future<std::vector<DetectedFace>> faces =
            sideBySide ? beside(findFaces) : std::async(std::launch::deferred, findFaces);
        NonText found;
        std::exception_ptr barcodeError;
        try {
            found.barcodes = detectBarcodes(greyOnWhite(image));
        } catch (...) {
            barcodeError = std::current_exception();
        }
        found.faces = faces.get();
        if (barcodeError)
            std::rethrow_exception(barcodeError);
        return found;
    };
    std::future<NonText> nonText = sideBySide ? beside(findNonText) : std::async(std::launch::deferred, findNonText);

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

    // The face network answers weakly to the finder patterns of QR codes; a weak face inside
    // a decoded symbol is one of those, a strong one a real face drawn into the code.
    foundFaces.erase(std::remove_if(foundFaces.begin(), foundFaces.end(),
                                    [&](const DetectedFace& f) {
                                        return f.score < weakFaceInCodeScore &&
                                               std::any_of(foundBarcodes.begin(), foundBarcodes.end(),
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
