#include "TargetSizeEncoder.h"

#include "ImageEncoder.h"
#include "ImageLoader.h"
#include "ImageScaling.h"
#include "PngJpegCodec.h"
#include "SharpenLuminance.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pardella {
namespace {

constexpr std::array<double, 14> scaleLadder = {1.0,  0.88, 0.76, 0.65, 0.55, 0.46, 0.38,
                                                0.3,  0.24, 0.18, 0.14, 0.1,  0.07, 0.05};
constexpr double firstQuality = 0.38;
constexpr double lastResortQuality = 0.2;
constexpr double upperQuality = 0.96;
constexpr int bisections = 8;
constexpr double sharpness = 0.35;
constexpr double minimumShorterSide = 96;

void checkCancel(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw CancellationError();
}

// A side of n pixels at scale s, truncated, at least 1. The tiny allowance keeps a product
// that is an integer in exact arithmetic (n · 96/n) from losing a pixel to floating-point
// error; no true product comes closer than 1e-5 to an integer without being one.
int scaledSide(int n, double s)
{
    const double exact = double(n) * s;
    return std::max(1, int(std::floor(exact + 1e-9)));
}

QImage workingImage(const QImage& source, int width, int height, bool sharpenIt)
{
    QImage work = scaling::resized(source, width, height);
    scaling::compositeOverWhite(work);
    if (sharpenIt)
        sharpen::sharpenLuminance(work, sharpness); // on failure the unsharpened image stays
    return work;
}

TargetSizeResult search(const QImage& work, double s, double lo, QByteArray best, qint64 target,
                        const std::stop_token& stop, const JpegTrialEncoder& encode)
{
    QByteArray top = encode(work, upperQuality);
    if (top.size() <= target)
        return TargetSizeResult{std::move(top), s, upperQuality, true};
    double hi = upperQuality;
    for (int i = 0; i < bisections; ++i) {
        checkCancel(stop);
        const double mid = (lo + hi) / 2;
        QByteArray trial = encode(work, mid);
        if (trial.size() <= target) {
            best = std::move(trial);
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return TargetSizeResult{std::move(best), s, lo, true};
}

} // namespace

TargetSizeResult encodeToTargetSize(const QImage& image, qint64 targetBytes, bool sharpen, std::stop_token stop,
                                    const JpegTrialEncoder& encode)
{
    if (image.isNull())
        throw ImageFailure(PardellaImageError::normalizationFailed);
    const QImage source = image.format() == canonicalFormat ? image : image.convertToFormat(canonicalFormat);
    if (source.isNull())
        throw ImageFailure(PardellaImageError::normalizationFailed);

    const int W = source.width();
    const int H = source.height();
    const double floorScale = std::min(minimumShorterSide / double(std::min(W, H)), 1.0);

    for (std::size_t i = 0; i < scaleLadder.size(); ++i) {
        checkCancel(stop);
        const double s = std::max(scaleLadder[i], floorScale);
        const int w = scaledSide(W, s), h = scaledSide(H, s);
        // A step too large for a JPEG file is passed over like one whose bytes do not fit.
        if (w > jpegMaxDimension || h > jpegMaxDimension) {
            if (i + 1 < scaleLadder.size())
                continue;
            throw ImageFailure(PardellaImageError::exceedsJpegLimit);
        }
        // At full size an opaque image is its own working image (white backing changes
        // nothing): no full-size copy is made.
        const bool asIs = s == 1.0 && codec::isOpaque(source);
        const QImage work = asIs ? source : workingImage(source, w, h, sharpen && s < 1);

        QByteArray bytes = encode(work, firstQuality);
        if (bytes.size() <= targetBytes)
            return search(work, s, firstQuality, std::move(bytes), targetBytes, stop, encode);
        if (i + 1 < scaleLadder.size())
            continue;

        checkCancel(stop);
        bytes = encode(work, lastResortQuality);
        if (bytes.size() <= targetBytes)
            return search(work, s, lastResortQuality, std::move(bytes), targetBytes, stop, encode);
        return TargetSizeResult{std::move(bytes), s, lastResortQuality, false};
    }
    throw ImageFailure(PardellaImageError::finalizationFailed); // not reached: the ladder is not empty
}

TargetSizeResult encodeToTargetSize(const QImage& image, qint64 targetBytes, bool sharpen, std::stop_token stop)
{
    return encodeToTargetSize(image, targetBytes, sharpen, std::move(stop), [](const QImage& work, double quality) {
        return encodeWithoutMetadata(work, ExportFormat::jpeg(quality), 1);
    });
}

} // namespace pardella
