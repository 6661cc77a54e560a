#include "PardellaViewModel.h"

#include "imaging/Geometry.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace pardella {

// ---------------------------------------------------------------------------
// Small values

double rawValue(ExportScale scale)
{
    switch (scale) {
    case ExportScale::original:
        return 1.0;
    case ExportScale::medium:
        return 0.75;
    case ExportScale::small:
        return 0.5;
    }
    return 1.0;
}

std::optional<ExportScale> exportScaleFromRaw(double raw)
{
    for (ExportScale s : allExportScales)
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

std::string_view rawValue(ExportFormatChoice choice)
{
    return choice == ExportFormatChoice::png ? "png" : "jpeg";
}

std::optional<ExportFormatChoice> exportFormatChoiceFromRaw(std::string_view raw)
{
    for (ExportFormatChoice c : allExportFormatChoices)
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

const char* description(PardellaViewModel::ExportError error)
{
    switch (error) {
    case PardellaViewModel::ExportError::detectionInProgress:
        return "正在识别敏感信息，请等待识别完成后再导出。";
    case PardellaViewModel::ExportError::targetNotMet:
        return "无法在目标体积内编码此图片，请提高目标值。";
    }
    return "";
}

qint64 byteBudget(int targetKB) { return qint64(std::clamp(targetKB, 30, 5000)) * 1024; }

QImage downscaledImage(const QImage& image, int maxPixel)
{
    const int longer = std::max(image.width(), image.height());
    if (image.isNull() || maxPixel >= longer)
        return image;
    const double factor = double(maxPixel) / double(longer);
    const int width = std::max(1, int(std::lround(image.width() * factor)));
    const int height = std::max(1, int(std::lround(image.height() * factor)));
    QImage scaled = image.convertToFormat(canonicalFormat)
                        .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(canonicalFormat);
    if (scaled.isNull())
        return image;
    return scaled;
}

QString describeError(const std::exception_ptr& error, const QString& unknownText)
{
    try {
        std::rethrow_exception(error);
    } catch (const DetectionError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return unknownText;
    }
}

namespace {

const QString noImageText = QStringLiteral("请先打开一张图片。");
const QString copiedText = QStringLiteral("已复制干净图片到剪贴板（已彻底清除原图 GPS/EXIF 元数据）");

// What a background job hands back: a value or the exception it threw.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T, typename F>
void capture(Outcome<T>& outcome, F&& body)
{
    try {
        outcome.value = body();
    } catch (...) {
        outcome.error = std::current_exception();
    }
}

QString describe(const std::exception_ptr& error) { return describeError(error, QStringLiteral("unknown error")); }

bool isCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

void cancel(const std::shared_ptr<std::stop_source>& task)
{
    if (task)
        task->request_stop();
}

QString exportFailedText(const QString& description) { return QStringLiteral("导出失败：") + description; }
QString copyFailedText(const QString& description) { return QStringLiteral("复制失败：") + description; }
QString targetNotMetText() { return QString::fromUtf8(description(PardellaViewModel::ExportError::targetNotMet)); }

} // namespace

struct PardellaViewModel::EstimateRequest {
    QImage image;
    ExportFormat format;
    double scale = 1;
    bool targetSize = false;
    qint64 budget = 0;
    bool enhance = true;
    RedactionStyle style = RedactionStyle::gaussianBlur;
    std::vector<RedactionRegion> regions;
    WatermarkConfig watermark;
    QUuid generation;
};

struct PardellaViewModel::EncodedPayload {
    QByteArray bytes;
    std::optional<double> appliedScale;
    std::optional<double> appliedQuality;
};

// ---------------------------------------------------------------------------
// Creation and properties

PardellaViewModel::PardellaViewModel(ModelServices services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    if (!services_.scheduler || !services_.preferences)
        throw std::invalid_argument("PardellaViewModel needs a scheduler and a preference store");
    if (!services_.recognizer)
        services_.recognizer = std::make_shared<SensitiveRecognizer>();
    if (!services_.imaging)
        services_.imaging = std::make_shared<ImagingService>();
    if (!services_.desktop)
        services_.desktop = std::make_shared<HeadlessDesktop>();
    loadPreferences();
}

PardellaViewModel::~PardellaViewModel()
{
    cancel(renderTask_);
    cancel(exportSizeTask_);
    cancel(detectionTask_);
}

template <typename T>
void PardellaViewModel::assign(T& member, T value, void (PardellaViewModel::*changed)())
{
    member = std::move(value);
    emit(this->*changed)();
}

void PardellaViewModel::setLimitExportSize(bool value)
{
    assign(limitExportSize_, value, &PardellaViewModel::limitExportSizeChanged);
    refreshExportEstimate(false);
}

void PardellaViewModel::setTargetKB(int value)
{
    assign(targetKB_, value, &PardellaViewModel::targetKBChanged);
    clampTargetKB();
}

void PardellaViewModel::setEnhanceDocumentText(bool value)
{
    assign(enhanceDocumentText_, value, &PardellaViewModel::enhanceDocumentTextChanged);
    refreshExportEstimate(false);
}

void PardellaViewModel::setWatermarkTemplates(std::vector<WatermarkConfig> value)
{
    assign(watermarkTemplates_, std::move(value), &PardellaViewModel::watermarkTemplatesChanged);
    persistWatermarkTemplates();
}

void PardellaViewModel::setRegions(std::vector<RedactionRegion> value)
{
    assign(regions_, std::move(value), &PardellaViewModel::regionsChanged);
    scheduleRender();
}

void PardellaViewModel::setSelectedStyle(RedactionStyle value)
{
    assign(selectedStyle_, value, &PardellaViewModel::selectedStyleChanged);
    scheduleRender();
}

void PardellaViewModel::setEnabledCategories(CategorySet value)
{
    assign(enabledCategories_, std::move(value), &PardellaViewModel::enabledCategoriesChanged);
    reapplyDetection();
}

void PardellaViewModel::setCustomKeywords(QStringList value)
{
    assign(customKeywords_, std::move(value), &PardellaViewModel::customKeywordsChanged);
    persistCustomKeywords();
}

void PardellaViewModel::setWatermark(WatermarkConfig value)
{
    assign(watermark_, std::move(value), &PardellaViewModel::watermarkChanged);
    scheduleRender();
}

void PardellaViewModel::setExportFormatChoice(ExportFormatChoice value)
{
    assign(exportFormatChoice_, value, &PardellaViewModel::exportFormatChoiceChanged);
    refreshExportEstimate(false);
}

void PardellaViewModel::setExportScale(ExportScale value)
{
    assign(exportScale_, value, &PardellaViewModel::exportScaleChanged);
    refreshExportEstimate(true);
}

void PardellaViewModel::setJpegQuality(double value)
{
    assign(jpegQuality_, value, &PardellaViewModel::jpegQualityChanged);
    refreshExportEstimate(true);
}

void PardellaViewModel::setShowOverlayBoxes(bool value)
{
    assign(showOverlayBoxes_, value, &PardellaViewModel::showOverlayBoxesChanged);
}

void PardellaViewModel::setStatusBanner(std::optional<QString> value)
{
    assign(statusBanner_, std::move(value), &PardellaViewModel::statusBannerChanged);
}

void PardellaViewModel::setSelectedRegionID(std::optional<QUuid> value)
{
    assign(selectedRegionID_, value, &PardellaViewModel::selectedRegionIDChanged);
}

void PardellaViewModel::setZoom(double value) { assign(zoom_, value, &PardellaViewModel::zoomChanged); }

void PardellaViewModel::setEffectiveZoom(double value)
{
    assign(effectiveZoom_, value, &PardellaViewModel::effectiveZoomChanged);
}

void PardellaViewModel::setComparingOriginal(bool value)
{
    assign(comparingOriginal_, value, &PardellaViewModel::comparingOriginalChanged);
}

void PardellaViewModel::setInspectorPage(InspectorPage value)
{
    assign(inspectorPage_, value, &PardellaViewModel::inspectorPageChanged);
}

void PardellaViewModel::setBaseImage(QImage value)
{
    assign(baseImage_, std::move(value), &PardellaViewModel::baseImageChanged);
}

void PardellaViewModel::setRenderedImage(QImage value)
{
    assign(renderedImage_, std::move(value), &PardellaViewModel::renderedImageChanged);
}

void PardellaViewModel::setIsRendering(bool value)
{
    assign(isRendering_, value, &PardellaViewModel::isRenderingChanged);
}

void PardellaViewModel::setIsWorkingOnExport(bool value)
{
    assign(isWorkingOnExport_, value, &PardellaViewModel::isWorkingOnExportChanged);
}

void PardellaViewModel::setOriginalByteCount(std::optional<qint64> value)
{
    assign(originalByteCount_, value, &PardellaViewModel::originalByteCountChanged);
}

void PardellaViewModel::setExactExportBytes(std::optional<qint64> value)
{
    assign(exactExportBytes_, value, &PardellaViewModel::exactExportBytesChanged);
}

void PardellaViewModel::setTargetAppliedScale(std::optional<double> value)
{
    assign(targetAppliedScale_, value, &PardellaViewModel::targetAppliedScaleChanged);
}

void PardellaViewModel::setTargetAppliedQuality(std::optional<double> value)
{
    assign(targetAppliedQuality_, value, &PardellaViewModel::targetAppliedQualityChanged);
}

void PardellaViewModel::setIsCalculatingSize(bool value)
{
    assign(isCalculatingSize_, value, &PardellaViewModel::isCalculatingSizeChanged);
}

void PardellaViewModel::setMetadataReport(ImageMetadataReport value)
{
    assign(metadataReport_, std::move(value), &PardellaViewModel::metadataReportChanged);
}

void PardellaViewModel::setIsDetecting(bool value)
{
    assign(isDetecting_, value, &PardellaViewModel::isDetectingChanged);
}

void PardellaViewModel::setCanUndoManual(bool value)
{
    assign(canUndoManual_, value, &PardellaViewModel::canUndoManualChanged);
}

ExportFormat PardellaViewModel::currentExportFormat() const
{
    return exportFormatChoice_ == ExportFormatChoice::png ? ExportFormat::png() : ExportFormat::jpeg(jpegQuality_);
}

// ---------------------------------------------------------------------------
// Preferences

void PardellaViewModel::loadPreferences()
{
    const QByteArray templates = services_.preferences->readBytes(watermarkTemplatesKey).value_or(QByteArray());
    if (auto decoded = watermarkConfigsFromJson(std::string_view(templates.constData(), size_t(templates.size()))))
        watermarkTemplates_ = std::move(*decoded);
    customKeywords_ = services_.preferences->readStringList(customKeywordsKey).value_or(QStringList());
}

void PardellaViewModel::persistWatermarkTemplates()
{
    // Non-finite numbers are written as 0, so one odd value never makes the list unreadable.
    try {
        const std::string json = watermarkConfigsToJson(watermarkTemplates_);
        services_.preferences->writeBytes(watermarkTemplatesKey, QByteArray(json.data(), qsizetype(json.size())));
    } catch (...) {
        services_.preferences->remove(watermarkTemplatesKey);
    }
}

void PardellaViewModel::persistCustomKeywords()
{
    services_.preferences->writeStringList(customKeywordsKey, customKeywords_);
    reapplyDetection();
}

void PardellaViewModel::clampTargetKB()
{
    const int clamped = std::clamp(targetKB_, 30, 5000);
    if (clamped != targetKB_)
        setTargetKB(clamped);
    refreshExportEstimate(true);
}

// ---------------------------------------------------------------------------
// Image input

void PardellaViewModel::openImage()
{
    const std::optional<QString> path = services_.desktop->chooseImageToOpen();
    if (!path || path->isEmpty())
        return;
    readAndLoadFile(*path);
}

void PardellaViewModel::handleOpenURL(const QUrl& url)
{
    readAndLoadFile(url.isLocalFile() ? url.toLocalFile() : url.toString());
}

// Files chosen or handed over by the desktop are read at once; there is no per-file access
// grant to open or close on this platform.
void PardellaViewModel::readAndLoadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showBanner(QStringLiteral("无法打开图片：") + file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        showBanner(QStringLiteral("无法打开图片：") + file.errorString());
        return;
    }
    file.close();
    try {
        LoadedImage loaded = services_.imaging->decode(bytes);
        applyLoadedImage(loaded);
    } catch (...) {
        showBanner(QStringLiteral("无法打开图片：") + describe(std::current_exception()));
    }
}

void PardellaViewModel::pasteImage()
{
    for (const QString& type : {pngClipboardType, tiffClipboardType, jpegClipboardType}) {
        if (std::optional<QByteArray> data = services_.desktop->clipboardData(type)) {
            loadImageData(*data);
            return;
        }
    }
    const std::optional<QImage> image = services_.desktop->clipboardImage();
    if (!image) {
        showBanner(QStringLiteral("剪贴板中没有图片。"));
        return;
    }
    try {
        LoadedImage loaded = services_.imaging->fromImage(*image);
        applyLoadedImage(loaded);
    } catch (...) {
        showBanner(QStringLiteral("剪贴板中没有可读取的图片。"));
    }
}

void PardellaViewModel::loadImageData(const QByteArray& bytes)
{
    try {
        LoadedImage loaded = services_.imaging->decode(bytes);
        applyLoadedImage(loaded);
    } catch (...) {
        showBanner(QStringLiteral("剪贴板中没有可读取的图片。"));
    }
}

void PardellaViewModel::loadComposedSheet(const QImage& image)
{
    QByteArray bytes;
    try {
        bytes = services_.imaging->encode(image, ExportFormat::png(), 1.0);
    } catch (...) {
        showBanner(QStringLiteral("无法载入拼页：") + describe(std::current_exception()));
        return;
    }
    loadImageData(bytes);
}

void PardellaViewModel::applyLoadedImage(const LoadedImage& loaded)
{
    setOriginalByteCount(loaded.originalByteCount);
    setBaseImage(loaded.image);
    previewBaseImage_ = downscaledImage(baseImage_, previewPixelLimit);
    setMetadataReport(loaded.metadataReport);

    detectionID_ = QUuid::createUuid();
    cancel(detectionTask_);
    detectionTask_.reset();
    setIsDetecting(false);
    detectionSnapshot_.reset();
    detectedStates_.clear();
    removedDetectionKeys_.clear();

    setRegions({});
    manualUndoIDs_.clear();
    setCanUndoManual(false);
    scheduleRender();
    showBanner(QStringLiteral("已载入 %1 × %2 图片。").arg(baseImage_.width()).arg(baseImage_.height()));
}

// ---------------------------------------------------------------------------
// Region editing

void PardellaViewModel::addManualRegion(const QRectF& rect)
{
    const double minWidth = baseImage_.isNull() ? 0.002 : 4.0 / baseImage_.width();
    const double minHeight = baseImage_.isNull() ? 0.002 : 4.0 / baseImage_.height();
    if (!(rect.width() >= minWidth) || !(rect.height() >= minHeight))
        return;
    RedactionRegion region{QUuid::createUuid(), rect, RedactionSource::makeManual(), true};
    std::vector<RedactionRegion> next = regions_;
    next.push_back(region);
    setRegions(std::move(next));
    manualUndoIDs_.append(region.id);
    setCanUndoManual(true);
}

void PardellaViewModel::updateRegionRect(const QUuid& id, const QRectF& rect)
{
    auto it = std::find_if(regions_.begin(), regions_.end(), [&](const RedactionRegion& r) { return r.id == id; });
    if (it == regions_.end())
        return;
    // The part inside the unit square; nothing inside (or a NaN coordinate) leaves an empty
    // rectangle, which the renderer skips. Infinite edges clamp like any edge past the square.
    const bool hasNaN = std::isnan(rect.x()) || std::isnan(rect.y()) || std::isnan(rect.width()) ||
                        std::isnan(rect.height());
    QRectF inside = hasNaN ? QRectF() : clampToUnitSquare(rect);
    if (!(inside.width() > 0) || !(inside.height() > 0))
        inside = QRectF();
    std::vector<RedactionRegion> next = regions_;
    next[size_t(it - regions_.begin())].normalizedRect = inside;
    setRegions(std::move(next));
}

void PardellaViewModel::toggleRegion(const QUuid& id)
{
    auto it = std::find_if(regions_.begin(), regions_.end(), [&](const RedactionRegion& r) { return r.id == id; });
    if (it == regions_.end())
        return;
    std::vector<RedactionRegion> next = regions_;
    auto& region = next[size_t(it - regions_.begin())];
    region.isEnabled = !region.isEnabled;
    setRegions(std::move(next));
}

void PardellaViewModel::setAllRegionsEnabled(bool enabled)
{
    const size_t count = regions_.size();
    for (size_t i = 0; i < count && i < regions_.size(); ++i) {
        std::vector<RedactionRegion> next = regions_;
        next[i].isEnabled = enabled;
        setRegions(std::move(next));
    }
}

void PardellaViewModel::removeRegion(const QUuid& id)
{
    std::vector<RedactionRegion> next;
    for (const RedactionRegion& r : regions_)
        if (r.id != id)
            next.push_back(r);
    setRegions(std::move(next));
    for (const auto& [key, stored] : detectedStates_)
        if (stored.id == id)
            removedDetectionKeys_.insert(key);
    manualUndoIDs_.removeAll(id);
    setCanUndoManual(!manualUndoIDs_.isEmpty());
}

void PardellaViewModel::undoLastManualRegion()
{
    if (manualUndoIDs_.isEmpty())
        return;
    const QUuid id = manualUndoIDs_.takeLast();
    std::vector<RedactionRegion> next;
    for (const RedactionRegion& r : regions_)
        if (r.id != id)
            next.push_back(r);
    setRegions(std::move(next));
    setCanUndoManual(!manualUndoIDs_.isEmpty());
}

void PardellaViewModel::removeAllManualRegions()
{
    QSet<QUuid> manualIDs;
    std::vector<RedactionRegion> next;
    for (const RedactionRegion& r : regions_) {
        if (r.source.isManual())
            manualIDs.insert(r.id);
        else
            next.push_back(r);
    }
    setRegions(std::move(next));
    manualUndoIDs_.removeIf([&](const QUuid& id) { return manualIDs.contains(id); });
    setCanUndoManual(!manualUndoIDs_.isEmpty());
}

void PardellaViewModel::selectStyle(RedactionStyle style) { setSelectedStyle(style); }

void PardellaViewModel::enableWatermark()
{
    WatermarkConfig next = watermark_;
    next.isEnabled = true;
    setWatermark(next);
    setInspectorPage(InspectorPage::watermark);
}

// ---------------------------------------------------------------------------
// Detection

void PardellaViewModel::runDetection()
{
    setInspectorPage(InspectorPage::privacy);
    if (baseImage_.isNull()) {
        showBanner(noImageText);
        return;
    }
    cancel(detectionTask_);
    const QUuid runID = QUuid::createUuid();
    detectionID_ = runID;
    setIsDetecting(true);

    auto task = std::make_shared<std::stop_source>();
    detectionTask_ = task;
    auto outcome = std::make_shared<Outcome<DetectionSnapshot>>();
    auto recognizer = services_.recognizer;
    const QImage image = baseImage_;
    QPointer<PardellaViewModel> self(this);

    services_.scheduler->run(
        Scheduler::Priority::userInitiated,
        [outcome, recognizer, image]() { capture(*outcome, [&] { return recognizer->makeSnapshot(image); }); },
        [self, task, outcome, runID]() {
            if (!self)
                return;
            PardellaViewModel& m = *self;
            const bool cancelled = task->stop_requested();
            const bool current = m.detectionID_ == runID;
            if (m.detectionTask_ == task)
                m.detectionTask_.reset();
            if (outcome->value) {
                if (cancelled) {
                    if (current)
                        m.setIsDetecting(false);
                    return;
                }
                if (!current)
                    return;
                // A failed candidate step leaves its own banner standing.
                if (m.applyDetectionSnapshot(std::move(*outcome->value))) {
                    const auto found = std::count_if(m.regions_.begin(), m.regions_.end(),
                                                     [](const RedactionRegion& r) { return r.source.isAuto(); });
                    m.showBanner(QStringLiteral("离线识别完成：发现 %1 处敏感信息。").arg(qint64(found)));
                }
                m.setIsDetecting(false);
                return;
            }
            if (!cancelled && current)
                m.showBanner(QStringLiteral("离线识别失败：") + describe(outcome->error));
            if (current)
                m.setIsDetecting(false);
        });
}

bool PardellaViewModel::applyDetectionSnapshot(DetectionSnapshot snapshot)
{
    detectionSnapshot_ = std::make_shared<const DetectionSnapshot>(std::move(snapshot));
    detectedStates_.clear();
    removedDetectionKeys_.clear();
    return reapplyDetection();
}

bool PardellaViewModel::reapplyDetection()
{
    if (!detectionSnapshot_)
        return true;
    QHash<QUuid, const RedactionRegion*> live;
    for (const RedactionRegion& r : regions_)
        if (!live.contains(r.id))
            live.insert(r.id, &r);
    for (auto& [key, stored] : detectedStates_)
        if (auto it = live.find(stored.id); it != live.end())
            stored = **it;

    std::vector<DetectionCandidate> candidates;
    try {
        candidates = services_.recognizer->makeCandidates(DetectionOptions{enabledCategories_, customKeywords_},
                                                          *detectionSnapshot_);
    } catch (...) {
        showBanner(QStringLiteral("无法更新识别结果：") + describe(std::current_exception()));
        return false;
    }

    std::vector<RedactionRegion> next;
    for (const RedactionRegion& r : regions_)
        if (r.source.isManual())
            next.push_back(r);
    for (const DetectionCandidate& candidate : candidates) {
        if (removedDetectionKeys_.contains(candidate.key))
            continue;
        auto stored = detectedStates_.find(candidate.key);
        const RedactionRegion region = stored != detectedStates_.end() ? stored->second : candidate.region;
        detectedStates_[candidate.key] = region;
        next.push_back(region);
    }
    setRegions(std::move(next));
    return true;
}

// ---------------------------------------------------------------------------
// Rendering and size estimate

void PardellaViewModel::invalidateExport()
{
    cancel(exportSizeTask_);
    exportSizeTask_.reset();
    exportGeneration_ = QUuid::createUuid();
    cachedExportPayload_.reset();
    setExactExportBytes(std::nullopt);
    setTargetAppliedScale(std::nullopt);
    setTargetAppliedQuality(std::nullopt);
}

void PardellaViewModel::scheduleRender()
{
    cancel(renderTask_);
    renderTask_.reset();
    renderPending_ = true;
    setIsRendering(!baseImage_.isNull());
    invalidateExport();
    setIsCalculatingSize(!baseImage_.isNull());

    const QImage source = previewBaseImage_.isNull() ? baseImage_ : previewBaseImage_;
    if (source.isNull()) {
        renderPending_ = false;
        setIsRendering(false);
        setRenderedImage(QImage());
        return;
    }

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
            if (!self || task->stop_requested())
                return;
            PardellaViewModel& m = *self;
            if (m.renderTask_ == task)
                m.renderTask_.reset();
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
    services_.scheduler->after(std::chrono::milliseconds(debounceMilliseconds), [self, task, request]() {
        if (self && !task->stop_requested())
            self->startEstimateEncoding(task, request);
    });
}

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
                const QImage image =
                    imaging->render(request->image, request->regions, request->style, request->watermark, token);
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

// ---------------------------------------------------------------------------
// Copy and export

void PardellaViewModel::beginExportTask()
{
    ++exportTasksInFlight_;
    setIsWorkingOnExport(true);
}

void PardellaViewModel::endExportTask()
{
    exportTasksInFlight_ = std::max(0, exportTasksInFlight_ - 1);
    setIsWorkingOnExport(exportTasksInFlight_ > 0);
}

// Written to a temporary file and renamed into place, so a failed write never damages the
// file being replaced.
std::optional<QString> PardellaViewModel::writeExportFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

void PardellaViewModel::copyCleanImage()
{
    if (isDetecting_) {
        showBanner(QString::fromUtf8(description(ExportError::detectionInProgress)));
        return;
    }
    if (baseImage_.isNull()) {
        showBanner(noImageText);
        return;
    }
    const qint64 budget = currentByteBudget();
    if (isTargetSizeActive() && cachedExportPayload_) {
        if (cachedExportPayload_->size() > budget) {
            showBanner(copyFailedText(targetNotMetText()));
        } else {
            services_.desktop->setClipboardData(*cachedExportPayload_, jpegClipboardType);
            showBanner(copiedText);
        }
        return;
    }
    if (!isTargetSizeActive() && cachedExportPayload_ && exportFormatChoice_ == ExportFormatChoice::png &&
        exportScale_ == ExportScale::original) {
        services_.desktop->setClipboardData(*cachedExportPayload_, pngClipboardType);
        showBanner(copiedText);
        return;
    }

    beginExportTask();
    struct Encoded {
        QByteArray bytes;
        QString type;
    };
    auto outcome = std::make_shared<Outcome<Encoded>>();
    auto imaging = services_.imaging;
    const QImage image = baseImage_;
    const std::vector<RedactionRegion> regions = regions_;
    const RedactionStyle style = selectedStyle_;
    const WatermarkConfig watermark = watermark_;
    const bool targetSize = isTargetSizeActive();
    const bool enhance = enhanceDocumentText_;
    QPointer<PardellaViewModel> self(this);

    services_.scheduler->run(
        Scheduler::Priority::userInitiated,
        [=]() {
            capture(*outcome, [&] {
                const QImage rendered = imaging->render(image, regions, style, watermark, {});
                if (targetSize) {
                    TargetSizeResult r = imaging->encodeToTarget(rendered, budget, enhance, {});
                    if (!r.metTarget)
                        throw ExportFailure(ExportError::targetNotMet);
                    return Encoded{r.data, jpegClipboardType};
                }
                return Encoded{imaging->encode(rendered, ExportFormat::png(), 1.0), pngClipboardType};
            });
        },
        [self, outcome]() {
            if (!self)
                return;
            PardellaViewModel& m = *self;
            if (outcome->value) {
                m.services_.desktop->setClipboardData(outcome->value->bytes, outcome->value->type);
                m.showBanner(copiedText);
            } else {
                m.showBanner(copyFailedText(describe(outcome->error)));
            }
            m.endExportTask();
        });
}

void PardellaViewModel::exportCleanImage()
{
    if (isDetecting_) {
        showBanner(QString::fromUtf8(description(ExportError::detectionInProgress)));
        return;
    }
    if (baseImage_.isNull()) {
        showBanner(noImageText);
        return;
    }
    const bool jpegFile = isTargetSizeActive() || exportFormatChoice_ == ExportFormatChoice::jpeg;
    const QString mimeType = jpegFile ? QStringLiteral("image/jpeg") : QStringLiteral("image/png");
    const QString proposedName =
        QStringLiteral("Pardella-已打码.") + (jpegFile ? QStringLiteral("jpg") : QStringLiteral("png"));
    const std::optional<QString> chosen = services_.desktop->chooseSaveLocation(mimeType, proposedName);
    if (!chosen || chosen->isEmpty())
        return;
    const QString path = *chosen;
    const QString fileName = QFileInfo(path).fileName();

    // The dialog ran an event loop: read the state afresh.
    const qint64 budget = currentByteBudget();
    if (cachedExportPayload_) {
        if (isTargetSizeActive() && cachedExportPayload_->size() > budget) {
            showBanner(exportFailedText(targetNotMetText()));
            return;
        }
        if (std::optional<QString> error = writeExportFile(path, *cachedExportPayload_))
            showBanner(exportFailedText(*error));
        else
            showBanner(QStringLiteral("已导出无 GPS/EXIF 图片：") + fileName);
        return;
    }

    beginExportTask();
    auto outcome = std::make_shared<Outcome<QByteArray>>();
    auto imaging = services_.imaging;
    const QImage image = baseImage_;
    const std::vector<RedactionRegion> regions = regions_;
    const RedactionStyle style = selectedStyle_;
    const WatermarkConfig watermark = watermark_;
    const bool targetSize = isTargetSizeActive();
    const bool enhance = enhanceDocumentText_;
    const ExportFormat format = currentExportFormat();
    const double scale = exportScaleFactor();
    QPointer<PardellaViewModel> self(this);

    services_.scheduler->run(
        Scheduler::Priority::userInitiated,
        [=]() {
            capture(*outcome, [&] {
                const QImage rendered = imaging->render(image, regions, style, watermark, {});
                if (targetSize) {
                    TargetSizeResult r = imaging->encodeToTarget(rendered, budget, enhance, {});
                    if (!r.metTarget)
                        throw ExportFailure(ExportError::targetNotMet);
                    return r.data;
                }
                return imaging->encode(rendered, format, scale);
            });
        },
        [self, outcome, path, fileName]() {
            if (!self)
                return;
            PardellaViewModel& m = *self;
            if (outcome->value) {
                if (std::optional<QString> error = m.writeExportFile(path, *outcome->value))
                    m.showBanner(exportFailedText(*error));
                else
                    m.showBanner(QStringLiteral("已导出无 GPS/EXIF 图片：") + fileName);
            } else {
                m.showBanner(exportFailedText(describe(outcome->error)));
            }
            m.endExportTask();
        });
}

} // namespace pardella
