/*
 * Checks the snapshot images and the states behind them: how a picture is placed on the store
 * canvas, the pixel size of each saved window, and what a prepared model holds. Tests that use
 * stored preferences share a fixture that removes the two saved lists first. The preference test
 * seeds the lists, records the preference file, takes snapshots and compares the file afterwards,
 * so the seeding must come before the recording.
 */
#include "render_mode/SampleDocuments.h"
#include "render_mode/Snapshots.h"

#include "desktop/QtDesktopServices.h"
#include "model/PardellaViewModel.h"
#include "desktop/SettingsPreferenceStore.h"

#include "Fixtures.h"

#include <QFileInfo>
#include <QImageReader>
#include <QSettings>
#include <gtest/gtest.h>

namespace pardella::render {
namespace {

using pardella::testing::FileState;
using pardella::testing::fileState;
using pardella::testing::TempDir;

TEST(StoreImage, FramesTheSnapshotCentred)
{
    // The expected rectangles come from fitting the picture into 2200 x 1360 and centring it on
    // 2560 x 1600. For 1500 x 900 the width limits: the scale 2200 / 1500 gives a height of 1320,
    // x = (2560 - 2200) / 2 = 180 and y = (1600 - 1320) / 2 = 140. For 1440 x 1220 the height
    // limits, so the scale is 1360 / 1220 and y is 120.
    const std::pair<QSizeF, QRectF> cases[] = {
        {{1500, 900}, {180, 140, 2200, 1320}},
        {{3000, 1800}, {180, 140, 2200, 1320}},
        {{1440, 1220}, {(2560 - 1440 * (1360.0 / 1220)) / 2, 120, 1440 * (1360.0 / 1220), 1360}},
        {{100, 100}, {600, 120, 1360, 1360}}, // small images are enlarged
    };
    for (const auto& [size, expected] : cases) {
        const QRectF r = storeImageRect(size);
        EXPECT_NEAR(r.x(), expected.x(), 1e-9);
        EXPECT_NEAR(r.y(), expected.y(), 1e-9);
        EXPECT_NEAR(r.width(), expected.width(), 1e-9);
        EXPECT_NEAR(r.height(), expected.height(), 1e-9);
    }

    TempDir dir;
    // This is the first size above, so the framed picture covers rows 140 to 1459; the shadow is
    // sampled below that, at row 1470.
    QImage source(1500, 900, canonicalFormat);
    source.fill(QColor(200, 30, 30));
    writePNG(source, dir.path(), QStringLiteral("in.png"));
    renderStoreImage(dir.file("in.png"), dir.file("out.png"));
    const QImage framed(dir.file("out.png"));
    ASSERT_EQ(framed.size(), QSize(2560, 1600));
    EXPECT_EQ(framed.pixel(1280, 800), qRgb(200, 30, 30));
    // Gradient from light blue at the bottom left to a deeper blue at the top right.
    EXPECT_GT(qBlue(framed.pixel(5, 1595)), qBlue(framed.pixel(2555, 5)));
    // The shadow falls below the image, darker than the canvas beside it.
    EXPECT_LT(qGray(framed.pixel(1280, 1470)), qGray(framed.pixel(1280, 1590)));

    EXPECT_THROW(renderStoreImage(dir.file("missing.png"), dir.file("never.png")), std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(dir.file("never.png")));
}

// Opens a store of its own, so the result is what was saved and not what a model holds in memory.
// An absent list comes back as an empty vector, as the unseeded round below expects.
std::vector<WatermarkConfig> savedTemplates()
{
    SettingsPreferenceStore store;
    const QByteArray json = store.readBytes(watermarkTemplatesKey).value_or(QByteArray());
    return watermarkConfigsFromJson(json.toStdString()).value_or(std::vector<WatermarkConfig>{});
}

QStringList savedKeywords() { return SettingsPreferenceStore().readStringList(customKeywordsKey).value_or(QStringList()); }

// Test order cannot matter here, because SetUp removes whatever lists an earlier test left in the
// preferences.
class Snapshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsPreferenceStore store;
        store.remove(watermarkTemplatesKey);
        store.remove(customKeywordsKey);
    }

    static WindowState receiptState(const QString& folder, const QString& name)
    {
        // Encoded on the first call and reused after that, while the region below gets a fresh id
        // in each call. Compare a model with the very state it was given, not with a second
        // receiptState.
        static const QByteArray receipt = encodeSampleJPEG(drawTransferReceiptImage(), transferReceiptMetadata());
        WindowState state;
        state.imageData = receipt;
        state.regions = {RedactionRegion{QUuid::createUuid(), QRectF(0.25, 0.25, 0.3, 0.05),
                                         RedactionSource::makeAuto(SensitiveCategory::phone, "(415) 555-2671"), true}};
        state.watermark = defaultWatermarkConfig;
        state.watermark.isEnabled = true;
        state.watermark.text = QStringLiteral("For Verification Only");
        state.page = InspectorPage::watermark;
        state.exportLimit = true;
        state.banner = QStringLiteral("Copied · 5 metadata tags removed");
        state.fileName = name;
        state.folder = folder;
        return state;
    }
};

TEST_F(Snapshots, WindowsAndSheetAtTheirPixelSizes)
{
    TempDir dir;
    WindowState empty;
    empty.fileName = QStringLiteral("empty.png");
    empty.folder = dir.path();
    snapshotMainWindow(empty);
    snapshotWindowState(receiptState(dir.path(), QStringLiteral("state.png")));
    const QImage front = drawNationalIDCardImage(true);
    snapshotIDSheetWindow(IDSheetState{front, drawNationalIDCardImage(false), front, QStringLiteral("sheet.png"),
                                       dir.path()});
    EXPECT_EQ(QImageReader(dir.file("empty.png")).size(), QSize(1500, 900));
    EXPECT_EQ(QImageReader(dir.file("state.png")).size(), QSize(3000, 1800));
    EXPECT_EQ(QImageReader(dir.file("sheet.png")).size(), QSize(1440, 1220));
}

// Has to name the file that SettingsPreferenceStore writes, otherwise the comparison below would
// watch an unrelated file.
QString preferenceFile() { return QSettings(QStringLiteral("Pardella"), QStringLiteral("Pardella")).fileName(); }

// The snapshots' models read the saved lists, and what the prepared states assign to them
// never reaches the preference file: it is not even rewritten with the same bytes.
TEST_F(Snapshots, PreferenceFileIsNeverWritten)
{
    // The two templates differ in text and font size, so a lost, repeated or reordered entry shows
    // up in the comparison.
    WatermarkConfig first = defaultWatermarkConfig;
    first.text = QStringLiteral("一");
    WatermarkConfig second = defaultWatermarkConfig;
    second.text = QStringLiteral("二");
    second.fontSize = 40;
    const std::vector<WatermarkConfig> templates = {first, second};
    const QStringList keywords = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    TempDir dir;
    const QImage front = drawNationalIDCardImage(true);
    // The second round removes what the first one saved, so both stored and absent lists are
    // covered.
    for (const bool seeded : {true, false}) {
        SettingsPreferenceStore store;
        if (seeded) {
            store.writeBytes(watermarkTemplatesKey, QByteArray::fromStdString(watermarkConfigsToJson(templates)));
            store.writeStringList(customKeywordsKey, keywords);
        } else {
            store.remove(watermarkTemplatesKey);
            store.remove(customKeywordsKey);
        }
        // Recorded after the seeding, whose own writes would otherwise count as a change.
        const FileState before = fileState(preferenceFile());
        ASSERT_TRUE(before.exists);

        snapshotWindowState(receiptState(dir.path(), QStringLiteral("ok.png")));
        // The write fails after the capture: the folder does not exist.
        EXPECT_ANY_THROW(snapshotWindowState(receiptState(dir.file("missing"), QStringLiteral("no.png"))));
        snapshotMainWindow(receiptState(dir.path(), QStringLiteral("w.png"))); // the export limit sets templates
        snapshotIDSheetWindow(IDSheetState{front, front, front, QStringLiteral("sheet.png"), dir.path()});

        EXPECT_EQ(fileState(preferenceFile()), before) << "seeded: " << seeded;
        // These also prove that the seeding worked: both templates come back in the first round,
        // none in the second.
        EXPECT_EQ(savedTemplates(), seeded ? templates : std::vector<WatermarkConfig>{});
        EXPECT_EQ(savedKeywords(), seeded ? keywords : QStringList{});
    }
}

TEST_F(Snapshots, ModelStateFollowsTheRules)
{
    PardellaViewModel model(withStandardServices({}));
    WindowState state = receiptState(QString(), QString());
    state.boxes = false;
    // The last argument turns the main-window rules on; false keeps the boxes and the banner as
    // the state has them.
    prepareSnapshotModel(model, state, false);
    EXPECT_FALSE(model.baseImage().isNull());
    EXPECT_EQ(model.regions(), state.regions);
    EXPECT_EQ(model.selectedRegionID(), std::nullopt);
    EXPECT_FALSE(model.showOverlayBoxes());
    EXPECT_EQ(model.watermark(), state.watermark);
    EXPECT_EQ(model.statusBanner(), state.banner);
    EXPECT_TRUE(model.limitExportSize());
    EXPECT_EQ(model.targetKB(), 200);
    EXPECT_TRUE(model.customKeywords().isEmpty());
    // The payload is there as soon as the preparation returns; the test turns no event loop in
    // between.
    EXPECT_TRUE(model.cachedExportPayload().has_value());

    // Main-window rules: boxes always, first region selected, no banner, smart fill; no
    // image means the watermark is not applied.
    PardellaViewModel bare(withStandardServices({}));
    // The copy still asks for hidden boxes, a banner, an enabled watermark and the export limit,
    // so each of those expectations below shows a rule overriding the state.
    WindowState empty = state;
    empty.imageData.reset();
    empty.page = InspectorPage::privacy;
    empty.style = RedactionStyle::pixelate;
    prepareSnapshotModel(bare, empty, true);
    EXPECT_TRUE(bare.baseImage().isNull());
    EXPECT_EQ(bare.selectedRegionID(), empty.regions.front().id);
    EXPECT_TRUE(bare.showOverlayBoxes());
    EXPECT_EQ(bare.watermark(), defaultWatermarkConfig);
    EXPECT_EQ(bare.selectedStyle(), RedactionStyle::smartSolidFill);
    EXPECT_EQ(bare.statusBanner(), std::nullopt);
    EXPECT_FALSE(bare.limitExportSize());
}

} // namespace
} // namespace pardella::render
