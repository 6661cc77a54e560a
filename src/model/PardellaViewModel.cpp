/*
 * Holds the editor model's state and turns each change into its follow-up work. A setter stores
 * its value through assign, which signals the change, and may then schedule a render, refresh the
 * export estimate, reapply detection or write a preference. Construction fills in the services
 * first and then loads preferences straight into the members, so nothing is signalled or written
 * back at start. Free functions beside the class convert stored values, scale images down and turn
 * exceptions into text for the user.
 */
#include "PardellaViewModel.h"

#include "ModelInternals.h"

#include "imaging/Geometry.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>

namespace pardella {

using namespace model_internal;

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

// Exact comparison works here because 1.0, 0.75 and 0.5 have exact binary forms. A value in
// between, such as 0.7, is not rounded to the nearest scale but gives nothing.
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

// Matches the whole text and its case: "PNG" or "jpg" gives nothing.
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

// Clamps before multiplying, with 1024 bytes to the KB: 10 counts as 30 and gives 30720 bytes, and
// 9000 counts as 5000 and gives 5120000.
qint64 byteBudget(int targetKB) { return qint64(std::clamp(targetKB, 30, 5000)) * 1024; }

// Limits the longer side to maxPixel and keeps the proportions: 4000 x 3000 with a limit of 1000
// becomes 1000 x 750. It never enlarges.
QImage downscaledImage(const QImage& image, int maxPixel)
{
    const int longer = std::max(image.width(), image.height());
    // Also keeps a null image, whose sides are 0, away from the division below. The image goes
    // back in its own pixel format; only a scaled result is sure to be in canonicalFormat.
    if (image.isNull() || maxPixel >= longer)
        return image;
    // side * maxPixel is exact in a double, so only the division rounds: an exact half stays
    // a half and rounds away from zero (a factor computed first would land just below it).
    auto side = [&](int length) {
        // At least one pixel, or a very thin image would vanish: 5000 x 2 limited to 100 gives
        // 0.04 for the short side, which rounds to 0 and is raised to 1.
        return std::max(1, int(std::lround(double(length) * double(maxPixel) / double(longer))));
    };
    const int width = side(image.width());
    const int height = side(image.height());
    // Converted before scaling so that the filter works on canonical pixels, and again afterwards
    // because smooth scaling may choose a format of its own.
    QImage scaled = image.convertToFormat(canonicalFormat)
                        .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(canonicalFormat);
    // If scaling fails, for example for lack of memory, the caller gets the full-size image, so
    // the result can be larger than maxPixel.
    if (scaled.isNull())
        return image;
    return scaled;
}

// The pointer must hold an exception, since rethrowing a null one is undefined. The handlers run
// from specific to general: std::bad_alloc derives from std::exception and would otherwise show
// its library text instead of the message here.
QString describeError(const std::exception_ptr& error, const QString& unknownText)
{
    try {
        std::rethrow_exception(error);
    } catch (const DetectionError& e) {
        return e.message();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("内存不足，无法完成此操作。");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return unknownText;
    }
}

// ---------------------------------------------------------------------------
// Creation and properties

PardellaViewModel::PardellaViewModel(ModelServices services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    // These two have no default, so their absence is an error; the other three services are
    // replaced below when null.
    if (!services_.scheduler || !services_.preferences)
        throw std::invalid_argument("PardellaViewModel needs a scheduler and a preference store");
    if (!services_.recognizer)
        services_.recognizer = std::make_shared<SensitiveRecognizer>();
    if (!services_.imaging)
        services_.imaging = std::make_shared<ImagingService>();
    if (!services_.desktop)
        services_.desktop = std::make_shared<HeadlessDesktop>();
    // Must come after the checks above, because it reads through services_.preferences.
    loadPreferences();
}

PardellaViewModel::~PardellaViewModel()
{
    // Only requests a stop and does not wait, so a worker may still be running when this body
    // ends. Tasks that were never started are null, which cancel accepts.
    cancel(renderTask_);
    cancel(exportSizeTask_);
    cancel(detectionTask_);
}

// Stores before it signals, so a directly connected slot already reads the new value, and such
// slots finish before the setter goes on to its follow-up work. Equal values are not filtered out:
// setting the same value again signals and repeats that work, so a slot that calls its own setter
// back unconditionally would recurse.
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

// The raw value is stored and signalled before it is clamped, so listeners can briefly see one
// outside 30...5000. The estimate is refreshed by clampTargetKB.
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

// Replaces the whole list; changing a single region this way means passing a complete copy with
// that region altered.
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

// Detection is reapplied as well, from within persistCustomKeywords.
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

// Stores and signals only: the boxes are no part of the rendered image, so no render or estimate
// follows.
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

// Unlike the setters for regions, style and watermark, this one schedules no render; a caller that
// needs one has to start it.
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

// jpegQuality_ is passed on as it was set, with no clamping here, and has no effect while PNG is
// chosen.
ExportFormat PardellaViewModel::currentExportFormat() const
{
    return exportFormatChoice_ == ExportFormatChoice::png ? ExportFormat::png() : ExportFormat::jpeg(jpegQuality_);
}

// ---------------------------------------------------------------------------
// Preferences

void PardellaViewModel::loadPreferences()
{
    // The bytes stay in a named local because the string_view below only points into them.
    const QByteArray templates = services_.preferences->readBytes(watermarkTemplatesKey).value_or(QByteArray());
    // Text that cannot be read as a list leaves the templates at their initial value instead of
    // failing the construction.
    if (auto decoded = watermarkConfigsFromJson(std::string_view(templates.constData(), size_t(templates.size()))))
        watermarkTemplates_ = std::move(*decoded);
    // Assigned directly, since setCustomKeywords would write the list straight back and reapply
    // detection during construction.
    customKeywords_ = services_.preferences->readStringList(customKeywordsKey).value_or(QStringList());
}

// A change the settings file cannot take (a read-only or full settings folder) stays in
// effect for this run; the user is told that it will be gone after the program ends.
void PardellaViewModel::persistWatermarkTemplates()
{
    // Non-finite numbers are written as 0, so one odd value never makes the list unreadable.
    bool stored = false;
    try {
        const std::string json = watermarkConfigsToJson(watermarkTemplates_);
        stored = services_.preferences->writeBytes(watermarkTemplatesKey,
                                                   QByteArray(json.data(), qsizetype(json.size())));
    } catch (...) {
        // Reached when building the JSON or writing it throws, not when the store merely refuses
        // the write. The entry is dropped, so the next start does not load an outdated list; the
        // templates in memory stay as they are.
        services_.preferences->remove(watermarkTemplatesKey);
        return;
    }
    if (!stored)
        showBanner(QStringLiteral("无法保存水印模板：设置文件无法写入，退出后将不会保留。"));
}

void PardellaViewModel::persistCustomKeywords()
{
    // The result is kept until the end because the new keywords apply to this run even when they
    // could not be saved. The banner comes last, so one set while reapplyDetection runs does not
    // replace it.
    const bool stored = services_.preferences->writeStringList(customKeywordsKey, customKeywords_);
    reapplyDetection();
    if (!stored)
        showBanner(QStringLiteral("无法保存自定义敏感词：设置文件无法写入，退出后将不会保留。"));
}

// Calls back into setTargetKB so that the corrected value is signalled too. The recursion ends
// after one step: 10 becomes 30, and the inner call finds 30 in range. Both calls then refresh the
// estimate, each with the clamped value already stored.
void PardellaViewModel::clampTargetKB()
{
    const int clamped = std::clamp(targetKB_, 30, 5000);
    if (clamped != targetKB_)
        setTargetKB(clamped);
    refreshExportEstimate(true);
}

} // namespace pardella
