// The editor model of the main window: the working image and its preview, the redaction
// regions, the last detection run, the redaction, watermark and export settings, the
// cached export bytes and the status message. Views observe its change signals and call
// its operations; everything happens on the main thread, and background work only ever
// receives copies.
//
// Every published property has a change signal that fires on every write, also when the
// value is unchanged, and then runs the property's observer inside the same write.
#pragma once

#include "Services.h"

#include "detection/DetectionTypes.h"
#include "imaging/ImageLoader.h"
#include "imaging/ValueTypes.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <array>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace pardella {

// Scale factor of exports outside target-size mode.
enum class ExportScale { original, medium, small };
inline constexpr std::array<ExportScale, 3> allExportScales = {ExportScale::original, ExportScale::medium,
                                                               ExportScale::small};
double rawValue(ExportScale scale);
std::optional<ExportScale> exportScaleFromRaw(double raw); // exactly 1.0, 0.75 or 0.5

enum class ExportFormatChoice { png, jpeg };
inline constexpr std::array<ExportFormatChoice, 2> allExportFormatChoices = {ExportFormatChoice::png,
                                                                             ExportFormatChoice::jpeg};
std::string_view rawValue(ExportFormatChoice choice);
std::optional<ExportFormatChoice> exportFormatChoiceFromRaw(std::string_view raw);

// `image` reduced to at most `maxPixel` pixels on its longer side (halves rounded away
// from zero, sides at least 1), in the canonical format; the image itself when it is
// small enough or cannot be scaled.
QImage downscaledImage(const QImage& image, int maxPixel);

inline constexpr int previewPixelLimit = 1600;
inline constexpr int debounceMilliseconds = 220;
inline const QString watermarkTemplatesKey = QStringLiteral("Pardella.watermarkTemplates");
inline const QString customKeywordsKey = QStringLiteral("Pardella.customKeywords");

// min(max(targetKB, 30), 5000) * 1024
qint64 byteBudget(int targetKB);

// The message of a thrown error as it is shown to the user: a detection error's own
// message, a standard exception's what(), or `unknownText` for anything else.
QString describeError(const std::exception_ptr& error, const QString& unknownText);

class PardellaViewModel : public QObject {
    Q_OBJECT

public:
    enum class ExportError { detectionInProgress, targetNotMet };
    using ExportFailure = Failure<ExportError>;

    // The scheduler and the preference store must be given (std::invalid_argument otherwise);
    // other empty members are filled with the real services.
    explicit PardellaViewModel(ModelServices services, QObject* parent = nullptr);
    ~PardellaViewModel() override;

    // --- Published properties written by views --------------------------------------
    bool limitExportSize() const { return limitExportSize_; }
    void setLimitExportSize(bool value);
    int targetKB() const { return targetKB_; }
    void setTargetKB(int value);
    bool enhanceDocumentText() const { return enhanceDocumentText_; }
    void setEnhanceDocumentText(bool value);
    const std::vector<WatermarkConfig>& watermarkTemplates() const { return watermarkTemplates_; }
    void setWatermarkTemplates(std::vector<WatermarkConfig> value);
    const std::vector<RedactionRegion>& regions() const { return regions_; }
    void setRegions(std::vector<RedactionRegion> value);
    RedactionStyle selectedStyle() const { return selectedStyle_; }
    void setSelectedStyle(RedactionStyle value);
    const CategorySet& enabledCategories() const { return enabledCategories_; }
    void setEnabledCategories(CategorySet value);
    const QStringList& customKeywords() const { return customKeywords_; }
    void setCustomKeywords(QStringList value);
    const WatermarkConfig& watermark() const { return watermark_; }
    void setWatermark(WatermarkConfig value);
    ExportFormatChoice exportFormatChoice() const { return exportFormatChoice_; }
    void setExportFormatChoice(ExportFormatChoice value);
    ExportScale exportScale() const { return exportScale_; }
    void setExportScale(ExportScale value);
    double jpegQuality() const { return jpegQuality_; }
    void setJpegQuality(double value);
    bool showOverlayBoxes() const { return showOverlayBoxes_; }
    void setShowOverlayBoxes(bool value);
    const std::optional<QString>& statusBanner() const { return statusBanner_; }
    void setStatusBanner(std::optional<QString> value);
    const std::optional<QUuid>& selectedRegionID() const { return selectedRegionID_; }
    void setSelectedRegionID(std::optional<QUuid> value);
    double zoom() const { return zoom_; }
    void setZoom(double value);
    double effectiveZoom() const { return effectiveZoom_; }
    void setEffectiveZoom(double value);
    bool comparingOriginal() const { return comparingOriginal_; }
    void setComparingOriginal(bool value);
    InspectorPage inspectorPage() const { return inspectorPage_; }
    void setInspectorPage(InspectorPage value);

    // --- Published properties written by the model ----------------------------------
    const QImage& baseImage() const { return baseImage_; } // null: no image
    const QImage& renderedImage() const { return renderedImage_; }
    bool isRendering() const { return isRendering_; }
    bool isWorkingOnExport() const { return isWorkingOnExport_; }
    std::optional<qint64> originalByteCount() const { return originalByteCount_; }
    std::optional<qint64> exactExportBytes() const { return exactExportBytes_; }
    std::optional<double> targetAppliedScale() const { return targetAppliedScale_; }
    std::optional<double> targetAppliedQuality() const { return targetAppliedQuality_; }
    bool isCalculatingSize() const { return isCalculatingSize_; }
    const ImageMetadataReport& metadataReport() const { return metadataReport_; }
    bool isDetecting() const { return isDetecting_; }
    bool canUndoManual() const { return canUndoManual_; }

    // --- Internal state, readable for the render mode and tests ----------------------
    const QImage& previewBaseImage() const { return previewBaseImage_; }
    const std::optional<QByteArray>& cachedExportPayload() const { return cachedExportPayload_; }
    QUuid exportGeneration() const { return exportGeneration_; }
    bool renderPending() const { return renderPending_; }
    const QList<QUuid>& manualUndoIDs() const { return manualUndoIDs_; }
    const DetectionSnapshot* detectionSnapshot() const { return detectionSnapshot_.get(); }
    const std::map<QString, RedactionRegion>& detectedStates() const { return detectedStates_; }
    const QSet<QString>& removedDetectionKeys() const { return removedDetectionKeys_; }
    QUuid detectionID() const { return detectionID_; }

    // --- Derived ---------------------------------------------------------------------
    bool isTargetSizeActive() const { return limitExportSize_; }
    ExportFormat currentExportFormat() const;

    // Operations take their arguments by value: a caller may pass a value that refers into
    // the model's own state (`removeRegion(model.regions()[0].id)`), which the operation
    // itself replaces before it is done with the argument.

    // --- Image input -----------------------------------------------------------------
    void openImage();
    void handleOpenURL(QUrl url);
    void pasteImage();
    void loadImageData(QByteArray bytes);
    void loadComposedSheet(QImage image);
    void applyLoadedImage(LoadedImage loaded);

    // --- Region editing --------------------------------------------------------------
    void addManualRegion(QRectF rect);
    void updateRegionRect(QUuid id, QRectF rect);
    void toggleRegion(QUuid id);
    void setAllRegionsEnabled(bool enabled);
    void removeRegion(QUuid id);
    void undoLastManualRegion();
    void removeAllManualRegions();
    void selectStyle(RedactionStyle style);
    void enableWatermark();

    // --- Detection -------------------------------------------------------------------
    void runDetection();
    // Rebuilds the detected regions from the stored snapshot; false when the candidate
    // step failed (its banner is then showing).
    bool reapplyDetection();
    bool applyDetectionSnapshot(DetectionSnapshot snapshot);

    // --- Rendering and size estimate -------------------------------------------------
    void scheduleRender();
    void refreshExportEstimate(bool debounce);
    // Synchronous forms; they throw ExportFailure, RenderFailure, ImageFailure, ...
    std::optional<QImage> renderFullImage();
    void renderNow();
    void exportDataNow();

    // --- Copy and export -------------------------------------------------------------
    void copyCleanImage();
    void exportCleanImage();

signals:
    void limitExportSizeChanged();
    void targetKBChanged();
    void enhanceDocumentTextChanged();
    void watermarkTemplatesChanged();
    void baseImageChanged();
    void renderedImageChanged();
    void isRenderingChanged();
    void isWorkingOnExportChanged();
    void originalByteCountChanged();
    void exactExportBytesChanged();
    void targetAppliedScaleChanged();
    void targetAppliedQualityChanged();
    void isCalculatingSizeChanged();
    void metadataReportChanged();
    void regionsChanged();
    void selectedStyleChanged();
    void enabledCategoriesChanged();
    void customKeywordsChanged();
    void watermarkChanged();
    void exportFormatChoiceChanged();
    void exportScaleChanged();
    void jpegQualityChanged();
    void isDetectingChanged();
    void showOverlayBoxesChanged();
    void statusBannerChanged();
    void canUndoManualChanged();
    void selectedRegionIDChanged();
    void zoomChanged();
    void effectiveZoomChanged();
    void comparingOriginalChanged();
    void inspectorPageChanged();

private:
    using TaskHandle = std::shared_ptr<std::stop_source>;
    struct EstimateRequest;
    struct EncodedPayload;

    template <typename T>
    void assign(T& member, T value, void (PardellaViewModel::*changed)());

    void setBaseImage(QImage value);
    void setRenderedImage(QImage value);
    void setIsRendering(bool value);
    void setIsWorkingOnExport(bool value);
    void setOriginalByteCount(std::optional<qint64> value);
    void setExactExportBytes(std::optional<qint64> value);
    void setTargetAppliedScale(std::optional<double> value);
    void setTargetAppliedQuality(std::optional<double> value);
    void setIsCalculatingSize(bool value);
    void setMetadataReport(ImageMetadataReport value);
    void setIsDetecting(bool value);
    void setCanUndoManual(bool value);

    void loadPreferences();
    void persistWatermarkTemplates();
    void persistCustomKeywords();
    void clampTargetKB();
    void showBanner(QString text) { setStatusBanner(std::move(text)); }
    void invalidateExport();
    void startEstimateEncoding(const TaskHandle& task, const std::shared_ptr<const EstimateRequest>& request);
    void beginExportTask();
    void endExportTask();
    std::optional<QString> writeExportFile(const QString& path, QByteArray bytes);
    qint64 currentByteBudget() const { return byteBudget(targetKB_); }
    double exportScaleFactor() const { return rawValue(exportScale_); }
    void readAndLoadFile(QString path);

    ModelServices services_;

    // Stored state, in the order the editor declares it.
    bool limitExportSize_ = false;
    int targetKB_ = 200;
    bool enhanceDocumentText_ = true;
    std::vector<WatermarkConfig> watermarkTemplates_;
    QImage baseImage_;
    QImage previewBaseImage_;
    QImage renderedImage_;
    bool isRendering_ = false;
    bool isWorkingOnExport_ = false;
    std::optional<qint64> originalByteCount_;
    std::optional<qint64> exactExportBytes_;
    std::optional<double> targetAppliedScale_;
    std::optional<double> targetAppliedQuality_;
    bool isCalculatingSize_ = false;
    std::optional<QByteArray> cachedExportPayload_;
    TaskHandle exportSizeTask_;
    QUuid exportGeneration_ = QUuid::createUuid();
    bool renderPending_ = false;
    ImageMetadataReport metadataReport_;
    std::vector<RedactionRegion> regions_;
    RedactionStyle selectedStyle_ = RedactionStyle::gaussianBlur;
    CategorySet enabledCategories_ = defaultEnabledCategories();
    QStringList customKeywords_;
    WatermarkConfig watermark_ = defaultWatermarkConfig;
    ExportFormatChoice exportFormatChoice_ = ExportFormatChoice::png;
    ExportScale exportScale_ = ExportScale::original;
    double jpegQuality_ = 0.88;
    bool isDetecting_ = false;
    bool showOverlayBoxes_ = true;
    std::optional<QString> statusBanner_;
    bool canUndoManual_ = false;
    QList<QUuid> manualUndoIDs_;
    std::shared_ptr<const DetectionSnapshot> detectionSnapshot_;
    std::map<QString, RedactionRegion> detectedStates_;
    QSet<QString> removedDetectionKeys_;
    QUuid detectionID_ = QUuid::createUuid();
    TaskHandle renderTask_;
    TaskHandle detectionTask_;
    std::optional<QUuid> selectedRegionID_;
    double zoom_ = 0;
    double effectiveZoom_ = 1.0;
    bool comparingOriginal_ = false;
    InspectorPage inspectorPage_ = InspectorPage::privacy;

    // Copy and export tasks still running; the busy flag stays up until the last ends.
    int exportTasksInFlight_ = 0;
};

const char* description(PardellaViewModel::ExportError error);

} // namespace pardella
