// Initial state, change notification, the target size clamp and the saved preferences.
#include "ModelFakes.h"

#include "Fixtures.h"
#include "desktop/SettingsPreferenceStore.h"


#include <limits>

namespace pardella::testing {
namespace {

// Pins the state of a new PardellaViewModel, then follows what a write sets off: a change signal,
// a stale export payload and queued work, even when the value is the same. The timing test steps
// the manual clock across the 220 ms pause that precedes a size estimate. The preference tests
// build a second model on the same stored data, either in memory or in an ini file in a temporary
// directory, to see what is read back.
TEST_F(ModelTest, FreshModelHasDefaultsAndStartsNoWork)
{
    const PardellaViewModel& m = *model;
    EXPECT_TRUE(m.watermarkTemplates().empty());
    EXPECT_TRUE(m.customKeywords().isEmpty());
    EXPECT_EQ(m.selectedStyle(), RedactionStyle::gaussianBlur);
    EXPECT_EQ(m.enabledCategories(), defaultEnabledCategories());
    // Comparing with defaultEnabledCategories() would still pass if that function changed, so the
    // size and the two excluded categories are pinned separately.
    EXPECT_EQ(m.enabledCategories().size(), 9u);
    EXPECT_FALSE(m.enabledCategories().count(SensitiveCategory::amount));
    EXPECT_FALSE(m.enabledCategories().count(SensitiveCategory::face));
    EXPECT_EQ(m.watermark(), defaultWatermarkConfig);
    EXPECT_FALSE(m.watermark().isEnabled);
    EXPECT_EQ(m.exportFormatChoice(), ExportFormatChoice::png);
    EXPECT_EQ(m.exportScale(), ExportScale::original);
    EXPECT_EQ(m.jpegQuality(), 0.88);
    EXPECT_EQ(m.targetKB(), 200);
    EXPECT_FALSE(m.limitExportSize());
    EXPECT_TRUE(m.enhanceDocumentText());
    EXPECT_TRUE(m.showOverlayBoxes());
    EXPECT_EQ(m.zoom(), 0);
    // The stored zoom of 0 is not used as a factor: with no image loaded the effective zoom is
    // 1.0.
    EXPECT_EQ(m.effectiveZoom(), 1.0);
    EXPECT_EQ(m.inspectorPage(), InspectorPage::privacy);
    EXPECT_FALSE(m.statusBanner());
    EXPECT_TRUE(m.baseImage().isNull());
    EXPECT_EQ(m.metadataReport(), ImageMetadataReport{});
    EXPECT_TRUE(scheduler->jobs.empty());
    EXPECT_TRUE(scheduler->timers.empty());
    EXPECT_TRUE(preferences->bytes.empty() && preferences->lists.empty()); // nothing written back
}

TEST(ExportValues, RawValuesAndBudget)
{
    EXPECT_EQ(rawValue(ExportScale::original), 1.0);
    EXPECT_EQ(rawValue(ExportScale::medium), 0.75);
    EXPECT_EQ(rawValue(ExportScale::small), 0.5);
    EXPECT_EQ(exportScaleFromRaw(0.75), ExportScale::medium);
    // Only an exact raw value is accepted. 0.7 gives no result and is not rounded to the nearby
    // 0.75.
    EXPECT_FALSE(exportScaleFromRaw(0.7));
    EXPECT_EQ(exportFormatChoiceFromRaw("jpeg"), ExportFormatChoice::jpeg);
    EXPECT_FALSE(exportFormatChoiceFromRaw("JPEG"));
    // A kilobyte is 1024 bytes and the range is 30 to 5000: 10 counts as 30 and gives 30720 bytes,
    // 9000 counts as 5000 and gives 5120000. byteBudget applies these limits itself, apart from
    // the clamp in the setter.
    for (auto [kb, bytes] : {std::pair{30, 30 * 1024}, {10, 30 * 1024}, {200, 200 * 1024}, {9000, 5000 * 1024}})
        EXPECT_EQ(byteBudget(kb), bytes) << kb;
    // STREQ compares the characters; EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(PardellaViewModel::ExportFailure(PardellaViewModel::ExportError::detectionInProgress).what(),
                 "正在识别敏感信息，请等待识别完成后再导出。");
    EXPECT_STREQ(PardellaViewModel::ExportFailure(PardellaViewModel::ExportError::targetNotMet).what(),
                 "无法在目标体积内编码此图片，请提高目标值。");
}

TEST_F(ModelTest, EqualWritesStillNotifyAndRunTheirObserver)
{
    loadSettled();
    model->addManualRegion(QRectF(0.1, 0.1, 0.2, 0.2));
    scheduler->drain();
    // A payload has to exist at this point, or its absence after the write below would prove
    // nothing.
    ASSERT_TRUE(model->cachedExportPayload());

    SignalCounter regionsSpy(model.get(), &PardellaViewModel::regionsChanged);
    // Taken as a copy, so the model's later change of generation cannot alter it.
    const QUuid before = model->exportGeneration();
    model->setRegions(model->regions()); // the same list
    EXPECT_EQ(regionsSpy.count(), 1);
    EXPECT_TRUE(model->renderPending());
    EXPECT_NE(model->exportGeneration(), before);
    EXPECT_FALSE(model->cachedExportPayload());
    EXPECT_EQ(scheduler->count(Scheduler::Priority::userInitiated), 1u);

    // One region switched off is one write and one render, like a new list.
    model->toggleRegion(model->regions()[0].id);
    EXPECT_EQ(regionsSpy.count(), 2);
    // Nothing has run since the first write, so its render is still queued beside the new one. A
    // superseded job stays in the queue until the test runs it.
    EXPECT_EQ(scheduler->count(Scheduler::Priority::userInitiated), 2u);

    SignalCounter zoomSpy(model.get(), &PardellaViewModel::zoomChanged);
    // Zero is already the stored zoom, so this too is a write without a change.
    model->setZoom(0);
    EXPECT_EQ(zoomSpy.count(), 1);
}

TEST_F(ModelTest, TargetSizeIsClampedAndRefreshesAfterThePause)
{
    // A value outside the range is expected to notify twice and one inside it once: 10 ends as 30
    // after two signals, while 5000 sits on the limit and is stored after one.
    struct Case {
        int written;
        int stored;
        int notifications;
    };
    for (Case c : {Case{10, 30, 2}, Case{200, 200, 1}, Case{5001, 5000, 2}, Case{-7, 30, 2}, Case{5000, 5000, 1}}) {
        // Each case gets a fresh, settled model, so the queues start empty. The fakes are shared
        // between cases and their counters keep growing, which is why encodes are compared with
        // encodesBefore.
        makeModel();
        loadSettled();
        SignalCounter spy(model.get(), &PardellaViewModel::targetKBChanged);
        const int encodesBefore = imaging->encodeCalls;
        model->setTargetKB(c.written);
        EXPECT_EQ(model->targetKB(), c.stored) << c.written;
        EXPECT_EQ(spy.count(), c.notifications) << c.written;
        EXPECT_TRUE(model->isCalculatingSize());
        // 219 ms and then 1 ms test both sides of the 220 ms pause: the timer must not fire early
        // and must fire exactly when due.
        scheduler->advance(std::chrono::milliseconds(219));
        EXPECT_TRUE(scheduler->jobs.empty()) << "still pausing";
        scheduler->advance(std::chrono::milliseconds(1));
        // Asserted, not just expected, because the next line indexes the first job.
        ASSERT_EQ(scheduler->jobs.size(), 1u) << "one estimate, however many refreshes";
        EXPECT_EQ(scheduler->jobs[0].priority, Scheduler::Priority::utility);
        scheduler->drain();
        EXPECT_EQ(imaging->encodeCalls, encodesBefore + 1);
        EXPECT_TRUE(model->exactExportBytes());
    }
}

// ---------------------------------------------------------------------------
// Preferences

TEST_F(ModelTest, TemplatesAndKeywordsAreSavedOnEveryWrite)
{
    WatermarkConfig odd;
    odd.text = QStringLiteral("仅供核验");
    // JSON has no notation for NaN or infinity. Both are expected to be stored as 0, so the rest
    // of the template and its neighbours survive.
    odd.fontSize = std::numeric_limits<double>::quiet_NaN();
    odd.opacity = std::numeric_limits<double>::infinity();
    model->setWatermarkTemplates({defaultWatermarkConfig, odd});

    ASSERT_TRUE(preferences->bytes.count(watermarkTemplatesKey)) << "a non-finite number never drops the list";
    const QByteArray stored = preferences->bytes[watermarkTemplatesKey];
    // The stored bytes are parsed directly, which checks the saved form apart from the model's own
    // loading code further down.
    auto decoded = watermarkConfigsFromJson(std::string_view(stored.constData(), size_t(stored.size())));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2u);
    EXPECT_EQ((*decoded)[0], defaultWatermarkConfig);
    EXPECT_EQ((*decoded)[1].text, odd.text);
    EXPECT_EQ((*decoded)[1].fontSize, 0);
    EXPECT_EQ((*decoded)[1].opacity, 0);

    model->setCustomKeywords({QStringLiteral("张三")});
    EXPECT_EQ(preferences->lists[customKeywordsKey], QStringList{QStringLiteral("张三")});

    // The new model reads from the same in-memory store, so it stands for the next start of the
    // program.
    makeModel();
    ASSERT_EQ(model->watermarkTemplates().size(), 2u);
    EXPECT_EQ(model->customKeywords(), QStringList{QStringLiteral("张三")});
}

TEST_F(ModelTest, UnreadableTemplatesStartEmptyAndStayStored)
{
    // Adjacent literals join, so the two raw strings of the third case form one JSON array. Its
    // first element is complete and the second is not, and the whole list is still expected to be
    // rejected.
    const char* cases[] = {
        "",
        "not json",
        // one element lacks "color"
        R"([{"isEnabled":true,"text":"a","appendCurrentDate":true,"fontSize":60,"opacity":0.2,"angleDegrees":-30,"density":0.4,"color":"经典深灰"},)"
        R"({"isEnabled":true,"text":"b","appendCurrentDate":true,"fontSize":60,"opacity":0.2,"angleDegrees":-30,"density":0.4}])",
        // unknown colour
        R"([{"isEnabled":true,"text":"a","appendCurrentDate":true,"fontSize":60,"opacity":0.2,"angleDegrees":-30,"density":0.4,"color":"blue"}])",
    };
    for (const char* json : cases) {
        preferences->bytes[watermarkTemplatesKey] = QByteArray(json);
        makeModel();
        EXPECT_TRUE(model->watermarkTemplates().empty()) << json;
        // Loading must not write an empty list over data it could not read, so the stored bytes
        // have to be unchanged.
        EXPECT_EQ(preferences->bytes[watermarkTemplatesKey], QByteArray(json));
    }
}

// A restart is a new store on the same file; Qt keeps written values in a per-process cache,
// so the files the keyword cases read are also written by hand the way Qt writes them.
TEST(Preferences, SurviveARestartOfTheModel)
{
    TempDir dir;
    const QString ini = dir.file(QStringLiteral("prefs.ini"));
    WatermarkConfig stamp;
    stamp.text = QStringLiteral("仅用于入职");
    stamp.color = WatermarkColor::warningRed;
    {
        // The surrounding block ends the first model and releases its store before a second store
        // is opened on the same path.
        auto model = std::make_unique<PardellaViewModel>(
            ModelServices{std::make_shared<ManualScheduler>(), std::make_shared<FakeRecognizer>(),
                          std::make_shared<FakeImaging>(), std::make_shared<SettingsPreferenceStore>(ini), {}});
        model->setWatermarkTemplates({stamp});
        model->setCustomKeywords({QStringLiteral("工号")});
    }
    auto restarted = std::make_unique<PardellaViewModel>(
        ModelServices{std::make_shared<ManualScheduler>(), std::make_shared<FakeRecognizer>(),
                      std::make_shared<FakeImaging>(), std::make_shared<SettingsPreferenceStore>(ini), {}});
    ASSERT_EQ(restarted->watermarkTemplates().size(), 1u);
    EXPECT_EQ(restarted->watermarkTemplates()[0], stamp);
    EXPECT_EQ(restarted->customKeywords(), QStringList{QStringLiteral("工号")});
}

TEST(Preferences, KeywordFilesAsQtWritesThem)
{
    struct Case {
        const char* line;
        QStringList keywords;
    };
    // Qt writes an invalid value as @Invalid(), which has to read as no keywords. A value without
    // a comma must become a list of one, and a comma inside quotes does not split: the third line
    // gives three words, the second being "b, c". A missing key gives an empty list.
    const Case cases[] = {
        {"Pardella.customKeywords=@Invalid()", {}},
        {"Pardella.customKeywords=工号", {QStringLiteral("工号")}},
        {"Pardella.customKeywords=a, \"b, c\", d", {"a", "b, c", "d"}},
        {"Other=1", {}},
    };
    for (const Case& c : cases) {
        // A new directory for each case gives each file its own path, so Qt's cache cannot answer
        // with the values of the previous case.
        TempDir dir;
        const QString ini = dir.file(QStringLiteral("prefs.ini"));
        // QSettings maps keys without a group to the [General] section, so the line is found under
        // its plain name.
        ASSERT_TRUE(writeFile(ini, QByteArray("[General]\n") + c.line + "\n"));
        PardellaViewModel model(ModelServices{std::make_shared<ManualScheduler>(), std::make_shared<FakeRecognizer>(),
                                              std::make_shared<FakeImaging>(),
                                              std::make_shared<SettingsPreferenceStore>(ini), {}});
        EXPECT_EQ(model.customKeywords(), c.keywords) << c.line;
    }
}

} // namespace
} // namespace pardella::testing
