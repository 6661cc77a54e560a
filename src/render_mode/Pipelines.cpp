/*
 * Runs two batch pipelines that draw sample documents, pass them through detection, redaction,
 * page composition and encoding, and write the resulting images and a JSON summary into one
 * folder. Both encode a receipt with metadata and decode it again, then use the decoded image for
 * detection and rendering and the encoded bytes for window snapshots. Detection, snapshots and
 * optionally the language list come in through the services argument, while the helpers above the
 * two runs build watermarks, filter regions and format the JSON. Steps run in sequence, and some
 * read files that earlier ones wrote.
 */
#include "Pipelines.h"

#include "imaging/ImageEncoder.h"
#include "imaging/RedactionRenderer.h"
#include "imaging/TargetSizeEncoder.h"
#include "sheets/IDSheetComposer.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QLocale>

#include <filesystem>

namespace pardella::render {

namespace {

using Json = nlohmann::ordered_json;

// In bytes: 200 * 1024 = 204800. The demo run fails if the composed page cannot be encoded within
// it.
constexpr qint64 composedPageBudget = 200 * 1024;

CategorySet allCategories() { return CategorySet(allSensitiveCategories.begin(), allSensitiveCategories.end()); }

// Creates missing parent folders too and accepts a folder that already exists; any other failure
// throws std::filesystem::filesystem_error.
void createFolder(const QString& folder)
{
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()));
}

// An unset provider falls back to the system's UI languages, so a caller can pin the language of
// the output.
QStringList preferredLanguages(const PipelineServices& services)
{
    return services.preferredLanguages ? services.preferredLanguages() : QLocale::system().uiLanguages();
}

QString inFolder(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

// Tells whether a code point carries no content of its own: line breaks, separators and
// punctuation. An asterisk is Punctuation_Other and is trimmed, while a plus sign is a symbol and
// is not.
bool isTrimmed(char32_t c)
{
    // These line breaks are control characters by category, so the switch below would miss them.
    if ((c >= 0x0A && c <= 0x0D) || c == 0x85)
        return true;
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

// Only the first language decides. The list en-US, zh-CN gives English; zh-Hans-CN, en-US gives
// Chinese, as does an empty list.
bool englishForPreferredLanguages(const QStringList& languages)
{
    return !languages.isEmpty() && !languages.first().startsWith(QStringLiteral("zh"));
}

// Starts from the default configuration, so fields not set here follow any change to that default.
WatermarkConfig demoWatermark(bool english)
{
    WatermarkConfig config = defaultWatermarkConfig;
    config.isEnabled = true;
    config.text = english ? QStringLiteral("For Verification Only") : QStringLiteral("仅用于隐私演示，他用无效");
    config.fontSize = 72;
    config.opacity = 0.32;
    config.density = 0.48;
    return config;
}

// The text is English whatever the system language, unlike the demo watermark.
WatermarkConfig promoWatermark()
{
    WatermarkConfig config = defaultWatermarkConfig;
    config.isEnabled = true;
    config.text = QStringLiteral("For Verification Only");
    config.fontSize = 68;
    config.opacity = 0.3;
    config.density = 0.48;
    return config;
}

// A preview of dashes and spaces has no content, but one digit among them is enough. An empty
// preview has none. Conversion to UCS-4 joins surrogate pairs, so the category test sees whole
// characters.
bool previewHasContent(const QString& preview)
{
    // Only the ends are trimmed, so any code point outside the trimmed set means content.
    for (const char32_t c : preview.toUcs4())
        if (!isTrimmed(c))
            return true;
    return false;
}

// Manual regions stay whatever their preview says; others need a preview with content. The input
// order is kept.
std::vector<RedactionRegion> keptPromoRegions(const std::vector<RedactionRegion>& regions)
{
    std::vector<RedactionRegion> kept;
    for (const RedactionRegion& region : regions)
        if (region.source.isManual() || previewHasContent(region.source.preview))
            kept.push_back(region);
    return kept;
}

// The ordered JSON type writes keys in insertion order, so the order of the assignments is the
// order in the file. A region that is not automatic still adds an empty object, which keeps the
// array as long as the region list.
std::string demoReportJson(const ImageMetadataReport& metadata, const std::vector<RedactionRegion>& regions)
{
    Json detections = Json::array();
    for (const RedactionRegion& region : regions) {
        Json item = Json::object();
        if (region.source.isAuto()) {
            // Turns a negative width or height positive: left 0.6 with width -0.2 becomes left 0.4
            // with width 0.2.
            const QRectF r = region.normalizedRect.normalized();
            item["category"] = std::string(rawValue(region.source.category));
            item["height"] = r.height();
            item["text"] = region.source.preview.toStdString();
            item["width"] = r.width();
            item["x"] = r.left();
            item["y"] = r.top();
        }
        detections.push_back(std::move(item));
    }
    Json report = Json::object();
    report["detections"] = std::move(detections);
    report["metadataTags"] = metadata.totalCount();
    return report.dump(2) + "\n";
}

// Differs from the demo report in its short keys and in giving each region a full entry: one that
// is not automatic gets the category "manual", an empty text and its rectangle. The receipt's
// pixel size and the snapshot window's measures go along, so a reader can place the rectangles.
std::string promoLayoutJson(QSize receiptSize, const ImageMetadataReport& metadata,
                            const std::vector<RedactionRegion>& regions)
{
    Json detections = Json::array();
    for (const RedactionRegion& region : regions) {
        const QRectF r = region.normalizedRect.normalized();
        const bool automatic = region.source.isAuto();
        Json item = Json::object();
        item["category"] = automatic ? std::string(rawValue(region.source.category)) : std::string("manual");
        item["h"] = r.height();
        item["text"] = automatic ? region.source.preview.toStdString() : std::string();
        item["w"] = r.width();
        item["x"] = r.left();
        item["y"] = r.top();
        detections.push_back(std::move(item));
    }
    Json layout = Json::object();
    layout["detections"] = std::move(detections);
    layout["metadataTags"] = metadata.totalCount();
    layout["receiptH"] = receiptSize.height();
    layout["receiptW"] = receiptSize.width();
    layout["scale"] = snapshotScale;
    layout["windowH"] = snapshotWindowHeight;
    layout["windowW"] = snapshotWindowWidth;
    return layout.dump(2) + "\n";
}

// Order matters here: the store images at the end are built from window snapshots saved a few
// steps before. An exception at any step ends the run and leaves the files already written in
// place.
void runRenderDemo(const QString& folder, const PipelineServices& services)
{
    createFolder(folder);
    const bool english = englishForPreferredLanguages(preferredLanguages(services));

    // The round trip through JPEG gives the decoder real metadata to report, and detection sees
    // the same decoded pixels that are later redacted.
    const QByteArray receiptJPEG = encodeSampleJPEG(drawDemoReceiptImage(english), demoReceiptMetadata());
    const LoadedImage receipt = decodeLoadedImage(receiptJPEG);
    writePNG(receipt.image, folder, QStringLiteral("before.png"));

    const std::vector<RedactionRegion> regions =
        services.detect(receipt.image, DetectionOptions{allCategories(), {}});
    const WatermarkConfig watermark = demoWatermark(english);
    writePNG(renderRedactedImage(receipt.image, regions, RedactionStyle::smartSolidFill, watermark), folder,
             QStringLiteral("after.png"));
    writeFileReplacing(inFolder(folder, QStringLiteral("report.json")),
                       QByteArray::fromStdString(demoReportJson(receipt.metadataReport, regions)));

    const QImage front = english ? drawSpecimenCardImage(QStringLiteral("Identity Card · Front"),
                                                         QStringLiteral("Sample layout"), true)
                                 : drawSpecimenCardImage(QStringLiteral("居民身份证 · 人像面"),
                                                         QStringLiteral("仅为拼页效果示例"), false);
    const QImage back = english ? drawSpecimenCardImage(QStringLiteral("Identity Card · Back"),
                                                        QStringLiteral("Issued by: Sample Authority"), true)
                                : drawSpecimenCardImage(QStringLiteral("居民身份证 · 国徽面"),
                                                        QStringLiteral("签发机关：示例公安局"), false);
    const QImage page = composeIDSheet(front, back, 0, 0, IDSheetLayout::a4PrintPortrait, 2400);
    // With no regions there is nothing for the blur style to cover, so the watermark is the step's
    // visible effect.
    const QImage watermarkedPage = renderRedactedImage(page, {}, RedactionStyle::gaussianBlur, watermark);
    const TargetSizeResult encoded = encodeToTargetSize(watermarkedPage, composedPageBudget, true);
    // Thrown before the write, so an oversized page is not saved and the later images are not
    // produced.
    if (!encoded.metTarget)
        throw TargetSizeFailure(TargetSizeError::noEncoding);
    writeFileReplacing(inFolder(folder, QStringLiteral("id_composed_demo.jpg")), encoded.data);

    renderResidentIDCardDemo(folder, services.detect);

    // Each window state below is copied from the one before and changes only what differs. A field
    // set here therefore reaches all three snapshots unless it is overridden.
    WindowState empty;
    empty.watermark = watermark;
    empty.page = InspectorPage::privacy;
    empty.fileName = QStringLiteral("window_empty.png");
    empty.folder = folder;
    services.snapshots.mainWindow(empty);

    WindowState redact = empty;
    redact.imageData = receiptJPEG;
    redact.regions = regions;
    redact.fileName = QStringLiteral("window_ui_redact.png");
    services.snapshots.mainWindow(redact);

    WindowState watermarkPage = redact;
    watermarkPage.page = InspectorPage::watermark;
    watermarkPage.fileName = QStringLiteral("window_ui_watermark.png");
    services.snapshots.mainWindow(watermarkPage);

    // Reads the snapshots by the names given above, so a renamed file must be changed in both
    // places.
    renderStoreImage(inFolder(folder, QStringLiteral("window_ui_redact.png")),
                     inFolder(folder, QStringLiteral("appstore_01_redact.png")));
    renderStoreImage(inFolder(folder, QStringLiteral("window_ui_watermark.png")),
                     inFolder(folder, QStringLiteral("appstore_02_watermark.png")));
}

// Takes the same route as the demo with fixed English watermark text, then saves a series of
// window states, the ID sheet and a layout file.
void runRenderPromo(const QString& folder, const PipelineServices& services)
{
    createFolder(folder);

    const QByteArray receiptJPEG = encodeSampleJPEG(drawTransferReceiptImage(), transferReceiptMetadata());
    const LoadedImage receipt = decodeLoadedImage(receiptJPEG);
    writePNG(receipt.image, folder, QStringLiteral("card_receipt_raw.png"));

    // The filtered list feeds the redacted card, the window states and the layout file, so all of
    // them show the same regions.
    const std::vector<RedactionRegion> kept =
        keptPromoRegions(services.detect(receipt.image, DetectionOptions{allCategories(), {}}));
    const WatermarkConfig watermark = promoWatermark();
    writePNG(renderRedactedImage(receipt.image, kept, RedactionStyle::smartSolidFill, defaultWatermarkConfig), folder,
             QStringLiteral("card_smartfill_clean.png"));

    const QImage front = drawNationalIDCardImage(true);
    const QImage back = drawNationalIDCardImage(false);
    const QImage plainPage = composeIDSheet(front, back, 0, 0, IDSheetLayout::a4PrintPortrait, 2400);
    writePNG(renderRedactedImage(plainPage, {}, RedactionStyle::gaussianBlur, watermark), folder,
             QStringLiteral("card_id_a4.png"));
    // Window states take encoded bytes, not a QImage. The page goes in without a watermark,
    // because the canvas state below carries the watermark as a setting and it would otherwise be
    // in the pixels as well.
    const QByteArray plainPagePNG = encodeWithoutMetadata(plainPage, ExportFormat::png(), 1);

    // Builds one window state from a few switches. The promo switch moves three settings together:
    // the watermark, the inspector page and the export limit. Without a receipt or regions those
    // fields keep their defaults.
    auto state = [&](const char* file, bool withReceipt, bool withRegions, RedactionStyle style, bool boxes,
                     bool promo, std::optional<QString> banner = std::nullopt) {
        WindowState s;
        if (withReceipt)
            s.imageData = receiptJPEG;
        if (withRegions)
            s.regions = kept;
        s.style = style;
        s.boxes = boxes;
        s.watermark = promo ? watermark : defaultWatermarkConfig;
        s.page = promo ? InspectorPage::watermark : InspectorPage::privacy;
        s.exportLimit = promo;
        s.banner = std::move(banner);
        s.fileName = QString::fromLatin1(file);
        s.folder = folder;
        return s;
    };
    using S = RedactionStyle;
    // The flags are, in order, receipt, regions, style, boxes and promo. States 03 to 05 differ
    // only in style, 06 is 05 without boxes, and 08 is 07 with a banner.
    const WindowState states[] = {
        state("state_01_empty.png", false, false, S::pixelate, false, false),
        state("state_02_raw.png", true, false, S::pixelate, false, false),
        state("state_03_pixelate.png", true, true, S::pixelate, true, false),
        state("state_04_blur.png", true, true, S::gaussianBlur, true, false),
        state("state_05_smartfill.png", true, true, S::smartSolidFill, true, false),
        state("state_06_smartfill_clean.png", true, true, S::smartSolidFill, false, false),
        state("state_07_watermark_export.png", true, true, S::smartSolidFill, false, true),
        state("state_08_copied.png", true, true, S::smartSolidFill, false, true,
              QStringLiteral("Copied · 5 metadata tags removed")),
    };
    for (const WindowState& s : states)
        services.snapshots.windowState(s);

    // Asks for no receipt, since the composed page is put in as the image on the next line.
    WindowState canvasState = state("state_10_id_canvas.png", false, false, S::smartSolidFill, false, true,
                                    QStringLiteral("Copied protected A4 sheet · 199.7 KB"));
    canvasState.imageData = plainPagePNG;
    services.snapshots.windowState(canvasState);

    // Members are filled by position, so their order in IDSheetState must match this list.
    services.snapshots.idSheet(IDSheetState{front, back, plainPage, QStringLiteral("state_09_id_sheet.png"), folder});

    // Uses the size of the decoded receipt, the image the regions were detected on.
    writeFileReplacing(inFolder(folder, QStringLiteral("promo_layout.json")),
                       QByteArray::fromStdString(promoLayoutJson(receipt.image.size(), receipt.metadataReport, kept)));
}

} // namespace pardella::render
