/*
 * Applies redaction regions and a watermark to a copy of an image. Enabled regions are sorted into
 * blur, pixelate and fill lists, which run in that order on one canvas; the watermark comes last
 * and so lies over the masked areas unaltered. Blur and pixelation read the canvas as it stands,
 * whereas fills take their colours from the input, which stays unmodified. Failures and
 * cancellation leave by exception, so the canvas is returned only after all passes have finished.
 */
#include "RedactionRenderer.h"

#include "Filters.h"
#include "ImageLoader.h"
#include "SmartFill.h"
#include "Watermark.h"

#include <QColorSpace>

#include <opencv2/core.hpp>

#include <cstring>
#include <new>

namespace pardella {

namespace {

struct Passes {
    // The lists point into the caller's region vector, which must outlive them and not be resized
    // meanwhile.
    std::vector<const RedactionRegion*> blur;
    std::vector<const RedactionRegion*> pixelate;
    std::vector<const RedactionRegion*> fill;
};

bool isAutoOf(const RedactionRegion& r, SensitiveCategory category)
{
    return r.source.isAuto() && r.source.category == category;
}

Passes splitPasses(const std::vector<RedactionRegion>& regions, RedactionStyle style)
{
    Passes passes;
    for (const RedactionRegion& r : regions) {
        if (!r.isEnabled)
            continue;
        // Only the smart style looks at a region's origin: automatically found faces are blurred,
        // automatically found barcodes pixelated, and the rest, including manual regions, filled.
        // The other two styles treat all enabled regions alike. Within a list the caller's order
        // is kept.
        switch (style) {
        case RedactionStyle::smartSolidFill:
            if (isAutoOf(r, SensitiveCategory::face))
                passes.blur.push_back(&r);
            else if (isAutoOf(r, SensitiveCategory::barcode))
                passes.pixelate.push_back(&r);
            else
                passes.fill.push_back(&r);
            break;
        case RedactionStyle::gaussianBlur:
            passes.blur.push_back(&r);
            break;
        case RedactionStyle::pixelate:
            passes.pixelate.push_back(&r);
            break;
        }
    }
    return passes;
}

void checkCancel(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw CancellationError();
}

// A fresh sRGB canvas holding the pixels of `source` and nothing else of it (no text, no
// resolution, no colour space carried over).
QImage freshCanvas(const QImage& source)
{
    // Allocated separately instead of sharing the source's pixels, so later drawing cannot reach
    // the input. Rows are copied singly because strides may differ.
    QImage canvas(source.width(), source.height(), canonicalFormat);
    if (canvas.isNull())
        throw RenderFailure(RedactionRenderError::contextCreationFailed);
    canvas.setColorSpace(QColorSpace(QColorSpace::SRgb));
    const size_t rowBytes = size_t(4) * size_t(source.width());
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(canvas.scanLine(y), source.constScanLine(y), rowBytes);
    return canvas;
}

void drawPatch(QImage& canvas, const QImage& patch, const QRect& rect)
{
    // Overwrites without blending or clipping: rect must lie inside the canvas and the patch must
    // be at least as large as rect.
    const size_t rowBytes = size_t(4) * size_t(rect.width());
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(canvas.scanLine(rect.top() + y) + 4 * rect.left(), patch.constScanLine(y), rowBytes);
}

} // namespace

QImage renderRedactedImage(const QImage& image, const std::vector<RedactionRegion>& regions,
                           RedactionStyle style, const WatermarkConfig& watermark, std::stop_token stop)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw RenderFailure(RedactionRenderError::contextCreationFailed);
    // The raw row copies further down assume four-byte canonical pixels, so other formats are
    // converted first.
    const QImage input = image.format() == canonicalFormat ? image : toCanonical(image);
    if (input.isNull())
        throw RenderFailure(RedactionRenderError::imageCreationFailed);
    const int W = input.width(), H = input.height();
    const Passes passes = splitPasses(regions, style);

    // Blur and pixelation work on the progressively masked canvas.
    QImage canvas = freshCanvas(input);
    try {
        for (const RedactionRegion* r : passes.blur) {
            checkCancel(stop);
            // A region for which regionPixels yields no value is skipped without an error.
            if (const auto px = regionPixels(r->normalizedRect, W, H))
                blurRegion(canvas, px->pixels, blurSigma(px->size.height()));
        }
        for (const RedactionRegion* r : passes.pixelate) {
            checkCancel(stop);
            if (const auto px = regionPixels(r->normalizedRect, W, H)) {
                const double cell = pixelCellSize(isAutoOf(*r, SensitiveCategory::barcode), px->size.width(),
                                                  px->size.height());
                pixelateRegion(canvas, px->pixels, cell);
            }
        }

        // The fill always samples the untouched input.
        for (const RedactionRegion* r : passes.fill) {
            checkCancel(stop);
            if (const auto px = regionPixels(r->normalizedRect, W, H)) {
                // Where regions overlap, the fill replaces what blur or pixelation left there,
                // since it is drawn afterwards.
                const QImage patch = makeSmartFillPatch(input, px->pixels, stop);
                drawPatch(canvas, patch, px->pixels);
            }
        }
    } catch (const cv::Exception&) {
        // OpenCV errors and failed allocations become the renderer's own error type.
        throw RenderFailure(RedactionRenderError::imageCreationFailed);
    } catch (const std::bad_alloc&) {
        throw RenderFailure(RedactionRenderError::imageCreationFailed);
    }

    drawWatermark(canvas, watermark);
    return canvas;
}

} // namespace pardella
