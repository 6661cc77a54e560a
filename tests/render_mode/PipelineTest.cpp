/*
 * Runs the demo and promo pipelines into temporary folders and reads the images and JSON back from
 * disk, after checking language choice, region filtering and report text by themselves.
 * PipelineServices is the seam: a test overrides the snapshot, language or detector hooks it wants
 * to control and leaves the others at their defaults. RecordingSnapshots fills the snapshot hooks
 * with blank images and keeps the order of the calls, which spares those runs the drawing of
 * windows. The end-to-end test keeps the default snapshots and detector, and first writes
 * preferences that must come through both runs unchanged.
 */
#include "render_mode/Pipelines.h"

#include "desktop/SettingsPreferenceStore.h"
#include "model/PardellaViewModel.h"

#include "Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSettings>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <set>

namespace pardella::render {
namespace {

using Json = nlohmann::ordered_json;
using pardella::testing::TempDir;

// The order is meaningful because Json is ordered_json, which keeps keys as they stand in the
// text. With plain nlohmann::json the keys would come back sorted, and the key checks below would
// pass whatever order was written.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& item : object.items())
        keys.push_back(item.key());
    return keys;
}

// Each call draws a new UUID, so two calls with equal arguments give regions with different ids. A
// test that compares regions has to copy the one it made. The rectangle is in fractions of the
// image, not pixels.
RedactionRegion autoRegion(SensitiveCategory category, const QString& preview, QRectF rect = {0.1, 0.2, 0.3, 0.05})
{
    return RedactionRegion{QUuid::createUuid(), rect, RedactionSource::makeAuto(category, preview), true};
}

// The source stays default-constructed, which is what marks the region as manual: the promo layout
// gives it the category "manual" and an empty text.
RedactionRegion manualRegion(QRectF rect) { return RedactionRegion{QUuid::createUuid(), rect, {}, true}; }

TEST(RenderPipelines, LanguageFromThePreferredList)
{
    // The first entry alone decides: Chinese ahead of "en-US" gives false, "en-US" ahead of
    // Chinese gives true. Another language such as "ja-JP", or the "C" locale, falls to English,
    // while an empty list falls to Chinese.
    const std::pair<QStringList, bool> cases[] = {
        {{"zh-Hant-TW", "en-US"}, false}, {{"zh-Hans-CN"}, false}, {{"zh"}, false},
        {{"en-US", "zh-CN"}, true},       {{"ja-JP"}, true},       {{}, false},
        {{"C"}, true},
    };
    for (const auto& [languages, english] : cases)
        EXPECT_EQ(englishForPreferredLanguages(languages), english) << languages.join(',').toStdString();
}

TEST(RenderPipelines, PromoFilterDropsPunctuationOnlyPreviews)
{
    // A lone tab counts as content although spaces, line breaks and the no-break space do not, so
    // the filter is not a plain whitespace trim. Symbols are not all dropped either: "$" stays.
    // One letter or digit is enough to keep a preview, as in "：1".
    const std::pair<QString, bool> previews[] = {
        {"---", false},       {"：", false},          {": ：  - ", false}, {"\n\r\v\f \u0085\u00a0\u2028", false}, {"\t", true},
        {"·•—", false},       {"", false},            {"-a-", true},      {"(415) 555-2671", true},
        {"$", true},          {"：1", true},           {"路", true},
    };
    std::vector<RedactionRegion> regions;
    std::vector<RedactionRegion> expected;
    for (const auto& [preview, kept] : previews) {
        regions.push_back(autoRegion(SensitiveCategory::contactAndOrder, preview));
        // Copying the region just added keeps its id, and pushing in table order means the filter
        // must also preserve the order of what it keeps.
        if (kept)
            expected.push_back(regions.back());
        EXPECT_EQ(previewHasContent(preview), kept) << preview.toStdString();
    }
    // A manual region has no preview, yet it must stay, whereas the automatic region with the
    // empty preview above is dropped.
    regions.push_back(manualRegion({0, 0, 0.1, 0.1}));
    expected.push_back(regions.back());
    EXPECT_EQ(keptPromoRegions(regions), expected);
}

TEST(RenderPipelines, ReportsListTheirKeysInOrder)
{
    ImageMetadataReport metadata;
    // The three counts differ so that leaving one out shows in the total: 2 + 1 + 4 = 7, but any
    // two of them give 3, 5 or 6.
    metadata.gpsTagCount = 2;
    metadata.exifTagCount = 1;
    metadata.iptcTagCount = 4;
    // The coordinates are sums of powers of two, such as 0.0625 = 1/16, so they survive the trip
    // through JSON text exactly and can be compared without a tolerance.
    const std::vector<RedactionRegion> regions = {
        autoRegion(SensitiveCategory::idCard, QStringLiteral("11010519491231002X"), {0.25, 0.5, 0.125, 0.0625}),
        manualRegion({0.5, 0.25, 0.25, 0.125}),
    };

    const Json report = Json::parse(demoReportJson(metadata, regions));
    EXPECT_EQ(keysOf(report), (std::vector<std::string>{"detections", "metadataTags"}));
    // The type needs its own check because the JSON library treats 7 and 7.0 as equal in the
    // comparison that follows.
    EXPECT_TRUE(report["metadataTags"].is_number_integer());
    EXPECT_EQ(report["metadataTags"], 7);
    ASSERT_EQ(report["detections"].size(), 2u);
    const Json& first = report["detections"][0];
    EXPECT_EQ(keysOf(first), (std::vector<std::string>{"category", "height", "text", "width", "x", "y"}));
    EXPECT_EQ(first["category"], "idCard");
    EXPECT_EQ(first["text"], "11010519491231002X");
    EXPECT_EQ(first["x"], 0.25);
    EXPECT_EQ(first["y"], 0.5);
    EXPECT_EQ(first["width"], 0.125);
    EXPECT_EQ(first["height"], 0.0625);
    // In the demo report a manual region becomes an empty object instead of being left out, so the
    // array still has one entry per region at the same index.
    EXPECT_EQ(report["detections"][1], Json::object());

    // Only the receipt size comes from the argument. The scale and window size are fixed values,
    // and 1500 by 900 at scale 2 gives the 3000 by 1800 of the window state snapshots.
    const Json layout = Json::parse(promoLayoutJson(QSize(1440, 1120), metadata, regions));
    EXPECT_EQ(keysOf(layout), (std::vector<std::string>{"detections", "metadataTags", "receiptH", "receiptW", "scale",
                                                        "windowH", "windowW"}));
    EXPECT_EQ(layout["receiptH"], 1120);
    EXPECT_EQ(layout["receiptW"], 1440);
    EXPECT_EQ(layout["scale"], 2);
    EXPECT_EQ(layout["windowH"], 900);
    EXPECT_EQ(layout["windowW"], 1500);
    // Unlike the demo report, the layout writes the full set of keys for a manual region, and it
    // shortens width and height to "w" and "h".
    const Json& manual = layout["detections"][1];
    EXPECT_EQ(keysOf(manual), (std::vector<std::string>{"category", "h", "text", "w", "x", "y"}));
    EXPECT_EQ(manual["category"], "manual");
    EXPECT_EQ(manual["text"], "");
    EXPECT_EQ(manual["x"], 0.5);
    EXPECT_EQ(manual["h"], 0.125);
}

// Snapshots that only record their order and write a blank image of the right size.
struct RecordingSnapshots {
    std::vector<std::string> calls;
    // Guards calls while snapshots are being recorded. The tests read calls without it, which is
    // fine once the pipeline has returned.
    std::mutex mutex;

    // The returned lambdas hold a pointer to this object, so the recorder must outlive the
    // services it is given to and must not be moved meanwhile.
    SnapshotOperations operations()
    {
        auto write = [this](const QString& folder, const QString& name, QSize size) {
            {
                // The lock covers just the list, so writing the PNG does not hold up another
                // caller. The name is recorded before the file exists.
                std::lock_guard lock(mutex);
                calls.push_back(name.toStdString());
            }
            QImage blank(size, QImage::Format_RGBA8888_Premultiplied);
            blank.fill(Qt::white);
            writePNG(blank, folder, name);
        };
        SnapshotOperations ops;
        ops.mainWindow = [write](const WindowState& s) { write(s.folder, s.fileName, {1500, 900}); };
        ops.windowState = [write](const WindowState& s) { write(s.folder, s.fileName, {3000, 1800}); };
        ops.idSheet = [write](const IDSheetState& s) { write(s.folder, s.fileName, {1440, 1220}); };
        return ops;
    }
};

// A missing or unreadable image yields an invalid size, which matches none of the expected sizes,
// so the comparison fails without a separate existence check.
QSize imageSize(const QString& path) { return QImageReader(path).size(); }

Json readJson(const QString& path) { return Json::parse(pardella::testing::readFile(path).toStdString()); }

TEST(RenderPipelines, DemoRunWritesEveryFile)
{
    TempDir dir;
    // Neither level is made by the test, so the pipeline has to create the parent as well as the
    // folder itself.
    const QString folder = dir.file(QStringLiteral("nested/out"));
    RecordingSnapshots snapshots;
    PipelineServices services;
    services.snapshots = snapshots.operations();
    services.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
    runRenderDemo(folder, services);

    const std::pair<const char*, QSize> files[] = {
        {"before.png", {1440, 1200}},          {"after.png", {1440, 1200}},
        {"id_real_card_demo.png", {2620, 880}}, {"window_empty.png", {1500, 900}},
        {"window_ui_redact.png", {1500, 900}}, {"window_ui_watermark.png", {1500, 900}},
        {"appstore_01_redact.png", {2560, 1600}}, {"appstore_02_watermark.png", {2560, 1600}},
    };
    for (const auto& [name, size] : files)
        EXPECT_EQ(imageSize(QDir(folder).filePath(name)), size) << name;
    EXPECT_EQ(snapshots.calls,
              (std::vector<std::string>{"window_empty.png", "window_ui_redact.png", "window_ui_watermark.png"}));
    const QString composed = QDir(folder).filePath("id_composed_demo.jpg");
    // The limit is 200 × 1024 bytes. Together with the pixel size below it means the file must be
    // kept small by compression, not by shrinking the page.
    EXPECT_LE(QFileInfo(composed).size(), 204800);
    EXPECT_EQ(imageSize(composed), QSize(1654, 2339));
    // Eight images from the table, the composed JPEG and report.json make ten, so a leftover or
    // extra file fails here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 10);

    const Json report = readJson(QDir(folder).filePath("report.json"));
    EXPECT_EQ(keysOf(report), (std::vector<std::string>{"detections", "metadataTags"}));
    EXPECT_EQ(report["metadataTags"], 3);
    bool qrFound = false;
    for (const Json& d : report["detections"]) {
        // A manual region would appear as an empty object and fail this check, so the demo may
        // report automatic detections only.
        EXPECT_EQ(keysOf(d), (std::vector<std::string>{"category", "height", "text", "width", "x", "y"}));
        EXPECT_TRUE(sensitiveCategoryFromRaw(d["category"].get<std::string>()).has_value());
        const double x = d["x"], y = d["y"], w = d["width"], h = d["height"];
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        // The allowance absorbs rounding in the sum when a box touches the right or bottom edge.
        EXPECT_LE(x + w, 1 + 1e-9);
        EXPECT_LE(y + h, 1 + 1e-9);
        if (d["category"] == "barcode" && d["text"] == "Pardella demo") {
            qrFound = true;
            // The code is drawn at pixel (1050, 850), about 0.729 and 0.708 as fractions. The
            // tolerance of 0.02 allows roughly 29 pixels across and 24 down.
            EXPECT_NEAR(x, 1050.0 / 1440, 0.02);
            EXPECT_NEAR(y, 850.0 / 1200, 0.02);
        }
    }
    EXPECT_TRUE(qrFound);
    // The watermark and masks change the receipt.
    EXPECT_NE(QImage(QDir(folder).filePath("before.png")), QImage(QDir(folder).filePath("after.png")));
}

TEST(RenderPipelines, PromoRunWritesStatesInOrderAndTheLayout)
{
    TempDir dir;
    RecordingSnapshots snapshots;
    PipelineServices services;
    services.snapshots = snapshots.operations();
    runRenderPromo(dir.path(), services);

    // The numbers in the names are not the order of the calls: state 10, the ID canvas, is taken
    // before state 09, the ID sheet.
    EXPECT_EQ(snapshots.calls, (std::vector<std::string>{
                                   "state_01_empty.png", "state_02_raw.png", "state_03_pixelate.png",
                                   "state_04_blur.png", "state_05_smartfill.png", "state_06_smartfill_clean.png",
                                   "state_07_watermark_export.png", "state_08_copied.png", "state_10_id_canvas.png",
                                   "state_09_id_sheet.png"}));
    EXPECT_EQ(imageSize(dir.file("card_receipt_raw.png")), QSize(1440, 1120));
    EXPECT_EQ(imageSize(dir.file("card_smartfill_clean.png")), QSize(1440, 1120));
    EXPECT_EQ(imageSize(dir.file("card_id_a4.png")), QSize(1654, 2339));

    const Json layout = readJson(dir.file("promo_layout.json"));
    EXPECT_EQ(keysOf(layout), (std::vector<std::string>{"detections", "metadataTags", "receiptH", "receiptW", "scale",
                                                        "windowH", "windowW"}));
    EXPECT_EQ(layout["metadataTags"], 5);
    EXPECT_EQ(layout["receiptW"], 1440);
    EXPECT_EQ(layout["receiptH"], 1120);
    bool urlFound = false;
    for (const Json& d : layout["detections"]) {
        EXPECT_EQ(keysOf(d), (std::vector<std::string>{"category", "h", "text", "w", "x", "y"}));
        // This ties the layout to the promo filter: a region with an empty or punctuation-only
        // text must not reach the file.
        EXPECT_TRUE(previewHasContent(QString::fromStdString(d["text"].get<std::string>())));
        urlFound |= d["category"] == "barcode" && d["text"] == demoReceiptPageURL.toStdString();
    }
    EXPECT_TRUE(urlFound);

    // The address row of the receipt ("742 Evergreen Terrace, Austin, TX") is masked to the
    // last ink pixel of its last letter: no pixel drawn there stays dark.
    const QImage raw(dir.file("card_receipt_raw.png"));
    const QImage clean(dir.file("card_smartfill_clean.png"));
    int ink = 0, lastInk = 0, left = 0;
    for (int y = 662; y < 742; ++y)
        for (int x = 300; x < 1080; ++x)
            if (qGray(raw.pixel(x, y)) < 230) {
                // The clean image is held to 235 while ink starts below 230, so a pixel left
                // unchanged is always counted in left, and one lightened only slightly is too.
                ++ink;
                lastInk = std::max(lastInk, x);
                left += qGray(clean.pixel(x, y)) < 235;
            }
    // These two floors keep the last check from passing on an empty band: there must be real text
    // in the raw image, and it must reach beyond column 880.
    EXPECT_GT(ink, 2000);
    EXPECT_GT(lastInk, 880);
    EXPECT_EQ(left, 0);
}

// Both pipelines end to end, with the real detector and the real window snapshots, the demo
// in Chinese, for a user with saved templates and keywords: the outputs are all there and
// the preference file is neither rewritten nor replaced.
TEST(RenderPipelines, ChineseDemoAndPromoEndToEndLeaveThePreferencesAlone)
{
    WatermarkConfig saved = defaultWatermarkConfig;
    saved.text = QStringLiteral("我的模板");
    {
        // The scope ends the store's life before the file state is taken, so anything its
        // destructor writes is already part of the "before" state.
        SettingsPreferenceStore store;
        store.writeBytes(watermarkTemplatesKey, QByteArray::fromStdString(watermarkConfigsToJson({saved, saved})));
        store.writeStringList(customKeywordsKey, {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    }
    // QSettings supplies the path, which follows the private folder set in main. The existence
    // check then confirms that the store really wrote there.
    const QString preferences = QSettings(QStringLiteral("Pardella"), QStringLiteral("Pardella")).fileName();
    const pardella::testing::FileState before = pardella::testing::fileState(preferences);
    ASSERT_TRUE(before.exists);

    TempDir dir;
    // Snapshots and detector stay at their defaults here, so this run exercises the real ones.
    PipelineServices chinese;
    chinese.preferredLanguages = [] { return QStringList{QStringLiteral("zh-Hans-CN")}; };
    runRenderDemo(dir.file(QStringLiteral("demo")), chinese);
    runRenderPromo(dir.file(QStringLiteral("promo")));
    EXPECT_EQ(pardella::testing::fileState(preferences), before);

    const QDir demo(dir.file(QStringLiteral("demo")));
    EXPECT_EQ(demo.entryList(QDir::Files).size(), 10);
    for (const char* name : {"window_empty.png", "window_ui_redact.png", "window_ui_watermark.png"})
        EXPECT_EQ(imageSize(demo.filePath(name)), QSize(1500, 900)) << name;
    // The Chinese receipt: its identity number and the QR code are found.
    std::set<std::string> texts;
    const Json report = readJson(demo.filePath("report.json"));
    // Joining category and text lets one lookup check both, and the set makes order and repeated
    // detections irrelevant.
    for (const Json& d : report["detections"])
        texts.insert(d["category"].get<std::string>() + ":" + d["text"].get<std::string>());
    EXPECT_TRUE(texts.count("idCard:11010519491231002X")) << ::testing::PrintToString(texts);
    EXPECT_TRUE(texts.count("barcode:Pardella demo")) << ::testing::PrintToString(texts);

    const QDir promo(dir.file(QStringLiteral("promo")));
    // These are the sizes RecordingSnapshots uses for its blanks, checked here against real
    // snapshots. If a window size changes, both places must follow.
    EXPECT_EQ(imageSize(promo.filePath("state_07_watermark_export.png")), QSize(3000, 1800));
    EXPECT_EQ(imageSize(promo.filePath("state_09_id_sheet.png")), QSize(1440, 1220));
}

TEST(RenderPipelines, FolderThatCannotBeCreatedFailsBeforeAnyFile)
{
    TempDir dir;
    // A regular file cannot have children, so creating "plain/out" fails whatever the user's
    // permissions are.
    ASSERT_TRUE(pardella::testing::writeFile(dir.file("plain"), "x"));
    RecordingSnapshots snapshots;
    PipelineServices services;
    services.snapshots = snapshots.operations();
    services.detect = [](const QImage&, const DetectionOptions&) { return std::vector<RedactionRegion>{}; };
    EXPECT_THROW(runRenderDemo(dir.file("plain/out"), services), std::filesystem::filesystem_error);
    EXPECT_THROW(runRenderPromo(dir.file("plain/out"), services), std::filesystem::filesystem_error);
    // The folder must be created before any output or snapshot: after both failures the directory
    // still holds just the original file, and no snapshot was asked for.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"plain"});
    EXPECT_TRUE(snapshots.calls.empty());
}

} // namespace
} // namespace pardella::render
