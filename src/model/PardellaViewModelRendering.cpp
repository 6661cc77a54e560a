// The editor model: the preview render and the export size estimate.
#include "PardellaViewModel.h"

#include "FullSizeWork.h"
#include "ModelInternals.h"


#include <algorithm>
#include <cmath>

namespace pardella {

using namespace model_internal;

// ---------------------------------------------------------------------------
// Rendering and size estimate

void PardellaViewModel::invalidateExport()
{
    // The flag isCalculatingSize is left alone here, so callers set it afterwards. The new
    // generation id makes a late result of the old estimate unusable, and bytes, size and applied
    // target values are cleared together so they cannot describe different payloads.
    cancel(exportSizeTask_);
    exportSizeTask_.reset();
    exportGeneration_ = QUuid::createUuid();
    cachedExportPayload_.reset();
    setExactExportBytes(std::nullopt);
    setTargetAppliedScale(std::nullopt);
    setTargetAppliedQuality(std::nullopt);
}

// Replaces a running render with a background one of the current settings. Successful completion
// then starts a debounced size estimate. With no source image the rendered image is emptied and
// nothing is queued.
void PardellaViewModel::scheduleRender()
{
    cancel(renderTask_);
    renderTask_.reset();
    renderPending_ = true;
    setIsRendering(!baseImage_.isNull());
    invalidateExport();
    setIsCalculatingSize(!baseImage_.isNull());

    // The preview base image wins when there is one; the size estimate and renderFullImage() work
    // from baseImage_ instead.
    const QImage source = previewBaseImage_.isNull() ? baseImage_ : previewBaseImage_;
    if (source.isNull()) {
        renderPending_ = false;
        setIsRendering(false);
        setRenderedImage(QImage());
        return;
    }

    // The shared stop source is both the cancel switch and the identity of this run: the
    // completion compares it with renderTask_ before clearing that handle.
    auto task = std::make_shared<std::stop_source>();
    renderTask_ = task;
    auto outcome = std::make_shared<Outcome<QImage>>();
    auto imaging = services_.imaging;
    const std::vector<RedactionRegion> regions = regions_;
    const RedactionStyle style = selectedStyle_;
    const WatermarkConfig watermark = watermark_;
    QPointer<PardellaViewModel> self(this);

    services_.scheduler->run(
        Scheduler::Priority::userInitiated,
        [outcome, imaging, source, regions, style, watermark, token = task->get_token()]() {
            capture(*outcome, [&] { return imaging->render(source, regions, style, watermark, token); });
        },
        [self, task, outcome]() {
            // A cancelled run leaves without touching the flags, which by then belong to whoever
            // cancelled it. The QPointer turns null when the model is destroyed.
            if (!self || task->stop_requested())
                return;
            PardellaViewModel& m = *self;
            if (m.renderTask_ == task)
                m.renderTask_.reset();
            // Must come before refreshExportEstimate(), which returns early while a render is
            // pending and would leave the size indicator busy.
            m.renderPending_ = false;
            m.setIsRendering(false);
            if (outcome->value) {
                m.setRenderedImage(std::move(*outcome->value));
                m.refreshExportEstimate(true);
            } else {
                m.setRenderedImage(QImage());
                m.showBanner(QStringLiteral("打码渲染失败：") + describe(outcome->error));
            }
        });
}

// Drops the old estimate and starts a new one, at once or after the debounce delay. While a render
// is pending it only shows the busy state, because that render calls here again when it succeeds.
void PardellaViewModel::refreshExportEstimate(bool debounce)
{
    invalidateExport();
    if (renderPending_) {
        setIsCalculatingSize(true);
        return;
    }
    if (baseImage_.isNull()) {
        setIsCalculatingSize(false);
        return;
    }
    setIsCalculatingSize(true);

    // Settings and generation id are frozen together. The id must be read after invalidateExport()
    // has renewed it, or the result would be discarded on arrival.
    auto request = std::make_shared<EstimateRequest>();
    request->image = baseImage_;
    request->format = currentExportFormat();
    request->scale = exportScaleFactor();
    request->targetSize = isTargetSizeActive();
    request->budget = currentByteBudget();
    request->enhance = enhanceDocumentText_;
    request->style = selectedStyle_;
    request->regions = regions_;
    request->watermark = watermark_;
    request->generation = exportGeneration_;

    auto task = std::make_shared<std::stop_source>();
    exportSizeTask_ = task;
    if (!debounce) {
        startEstimateEncoding(task, request);
        return;
    }
    QPointer<PardellaViewModel> self(this);
    // The timer has no handle to cancel; a later refresh stops this task instead. Three quick
    // changes set three timers, and only the last finds its task still wanted and encodes.
    services_.scheduler->after(std::chrono::milliseconds(debounceMilliseconds), [self, task, request]() {
        if (self && !task->stop_requested())
            self->startEstimateEncoding(task, request);
    });
}

// Finds the size by really rendering and encoding the request's image on a utility-priority
// worker, and keeps the encoded bytes in cachedExportPayload_ along with their count.
void PardellaViewModel::startEstimateEncoding(const TaskHandle& task,
                                              const std::shared_ptr<const EstimateRequest>& request)
{
    auto outcome = std::make_shared<Outcome<EncodedPayload>>();
    auto imaging = services_.imaging;
    QPointer<PardellaViewModel> self(this);

    services_.scheduler->run(
        Scheduler::Priority::utility,
        [outcome, imaging, request, token = task->get_token()]() {
            capture(*outcome, [&] {
                const FullSizeWorkTurn turn(request->image, token);
                const QImage image =
                    imaging->render(request->image, request->regions, request->style, request->watermark, token);
                // The encode() call takes no token, so this is the last point at which a
                // fixed-format estimate can stop early.
                if (token.stop_requested())
                    throw CancellationError();
                if (request->targetSize) {
                    // An over-budget result is kept and shown; copy and export check the budget.
                    TargetSizeResult r = imaging->encodeToTarget(image, request->budget, request->enhance, token);
                    return EncodedPayload{r.data, r.appliedScale, r.appliedQuality};
                }
                return EncodedPayload{imaging->encode(image, request->format, request->scale), std::nullopt,
                                      std::nullopt};
            });
        },
        [self, task, outcome, request]() {
            if (!self || task->stop_requested())
                return;
            PardellaViewModel& m = *self;
            // A second guard beside the stop flag: a result counts only while the generation it
            // was requested under is current.
            if (m.exportGeneration_ != request->generation)
                return;
            if (m.exportSizeTask_ == task)
                m.exportSizeTask_.reset();
            if (outcome->value) {
                m.cachedExportPayload_ = outcome->value->bytes;
                m.setExactExportBytes(outcome->value->bytes.size());
                m.setTargetAppliedScale(outcome->value->appliedScale);
                m.setTargetAppliedQuality(outcome->value->appliedQuality);
                m.setIsCalculatingSize(false);
            } else {
                m.setIsCalculatingSize(false);
                if (!isCancellation(outcome->error))
                    m.showBanner(QStringLiteral("计算导出体积失败：") + describe(outcome->error));
            }
        });
}

// Renders on the calling thread with an empty stop token, so it blocks and cannot be cancelled. It
// throws while detection runs and returns nothing without a base image.
std::optional<QImage> PardellaViewModel::renderFullImage()
{
    if (isDetecting_)
        throw ExportFailure(ExportError::detectionInProgress);
    if (baseImage_.isNull())
        return std::nullopt;
    return services_.imaging->render(baseImage_, regions_, selectedStyle_, watermark_, {});
}

void PardellaViewModel::renderNow()
{
    cancel(renderTask_);
    renderTask_.reset();
    renderPending_ = false;
    setIsRendering(false);
    std::optional<QImage> image = renderFullImage();
    setRenderedImage(image ? std::move(*image) : QImage());
}

// Encodes renderedImage_ as it stands, on the calling thread. After scheduleRender() that may stem
// from the preview base image, so renderNow() has to run first when output from baseImage_ is
// wanted.
void PardellaViewModel::exportDataNow()
{
    cancel(exportSizeTask_);
    exportSizeTask_.reset();
    exportGeneration_ = QUuid::createUuid();
    if (renderedImage_.isNull())
        return;
    QByteArray payload;
    if (isTargetSizeActive()) {
        TargetSizeResult r =
            services_.imaging->encodeToTarget(renderedImage_, currentByteBudget(), enhanceDocumentText_, {});
        // Unlike the estimate, a result over budget is refused, before any of it reaches the
        // cache.
        if (!r.metTarget)
            throw ExportFailure(ExportError::targetNotMet);
        setTargetAppliedScale(r.appliedScale);
        setTargetAppliedQuality(r.appliedQuality);
        payload = r.data;
    } else {
        payload = services_.imaging->encode(renderedImage_, currentExportFormat(), exportScaleFactor());
        setTargetAppliedScale(std::nullopt);
        setTargetAppliedQuality(std::nullopt);
    }
    cachedExportPayload_ = payload;
    setExactExportBytes(payload.size());
    setIsCalculatingSize(false);
}

} // namespace pardella
