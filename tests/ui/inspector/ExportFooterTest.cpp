/*
 * Checks the export footer in two layers: first the functions that build its texts and parse its
 * size field, then the widget itself on a real view model with fake services. In the widget tests
 * a click or a model setter starts a job, the job waits in a hand-driven scheduler, and drain()
 * runs it so the labels can be read before and after. The fake encoder returns as many bytes as a
 * test asks for, which puts the size estimate exactly at, above or below a limit.
 */
#include "ui/inspector/ByteFormat.h"
#include "ui/inspector/ExportFooter.h"
#include "ui/inspector/ExportTexts.h"
#include "ui/look/Theme.h"
#include "ui/inspector/WatermarkControls.h"

#include "../../model/ModelFakes.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

namespace pardella::testing {
namespace {

using controls::PanelButton;
using controls::SegmentTrack;
using controls::SwitchToggle;

TEST(ExportTexts, SizeSavingAndStatusTexts)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    struct Case {
        QString actual;
        const char* expected;
    };
    // The target text counts 1024 bytes to a KB and the saving text 1000. 204,801 bytes still
    // reads 200.0 KB but misses the limit, since the check uses bytes. Limits are held to 30 to
    // 5000 KB, so 10 reads as 30. The saving is cut to whole percents (66.67 gives 66), while
    // scale and quality are rounded (0.845 gives 85%). The metadata line adds up the counts: 3 +
    // 20 + 8 + 2 = 33.
    const Case cases[] = {
        {targetSizeText(204800, 200, us), "200.0 KB (204,800 B) · 已达标 (≤ 200 KB)"},
        {targetSizeText(204801, 200, us), "200.0 KB (204,801 B) · 未达标 (≤ 200 KB)"},
        {targetSizeText(1000, 10, us), "1.0 KB (1,000 B) · 已达标 (≤ 30 KB)"},
        {targetSizeText(5000000, 9000, us), "4882.8 KB (5,000,000 B) · 已达标 (≤ 5000 KB)"},
        {targetSizeText(123456, 1024, us), "120.6 KB (123,456 B) · 已达标 (≤ 1024 KB)"},
        {savingText(1000000, 333333, us).value_or("none"), "原图 1 MB · 减小 66%"},
        {savingText(1000000, 1000000, us).value_or("none"), "none"},
        {savingText(std::nullopt, 10, us).value_or("none"), "none"},
        {savingText(100, std::nullopt, us).value_or("none"), "none"},
        {autoAdjustStatusText(std::nullopt, std::nullopt), "自动调整尺寸与画质以符合上限"},
        {autoAdjustStatusText(0.76, std::nullopt), "自动调整尺寸与画质以符合上限"},
        {autoAdjustStatusText(0.76, 0.62), "已自动调整：76% 尺寸 · 62% 画质"},
        {autoAdjustStatusText(0.845, 0.005), "已自动调整：85% 尺寸 · 1% 画质"},
        {jpegQualityText(0.88), "88%"},
        {jpegQualityText(0.5), "50%"},
        {targetChipLabel(200), "≤ 200 KB"},
        {targetChipLabel(500), "≤ 500 KB"},
        {targetChipLabel(1024), "≤ 1 MB"},
        {metadataLineText(ImageMetadataReport{}), "已自动抹除 GPS / 相机等隐私元数据 (0)"},
        {metadataLineText(ImageMetadataReport{3, 20, 8, 2, {}}), "已自动抹除 GPS / 相机等隐私元数据 (33)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
    // The limit of 10 is raised to 30 KB first, so 30,720 bytes is just within it and one more
    // byte is not.
    EXPECT_TRUE(targetMet(30 * 1024, 10));
    EXPECT_FALSE(targetMet(30 * 1024 + 1, 10));
}

TEST(ExportTexts, CustomFieldParsesWholeNumbersOfTheLocale)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    // The same number is written with a comma or a point depending on the locale, so the text
    // can't be parsed without knowing which one applies.
    EXPECT_EQ(parseTargetKB(QStringLiteral("1,024"), us), 1024);
    EXPECT_EQ(parseTargetKB(QStringLiteral("1.024"), de), 1024);
    EXPECT_EQ(parseTargetKB(QStringLiteral(" 20 "), us), 20);
    // Parsing doesn't apply the range and must cope with values beyond 32 bits; clampedTargetKB()
    // brings them to 30 to 5000 in a second step.
    EXPECT_EQ(parseTargetKB(QStringLiteral("99999999999"), us), 99999999999LL);
    // Letters, a fraction and empty text give no value at all, which callers can tell apart from a
    // number out of range.
    EXPECT_FALSE(parseTargetKB(QStringLiteral("abc"), us));
    EXPECT_FALSE(parseTargetKB(QStringLiteral("12.5"), us));
    EXPECT_FALSE(parseTargetKB(QString(), us));
    EXPECT_EQ(clampedTargetKB(99999999999LL), 5000);
    EXPECT_EQ(clampedTargetKB(-4), 30);
}

// Encodes to byte strings of a chosen length, so every size state can be set up.
class SizedImaging final : public ImagingService {
public:
    // Masks and watermark are ignored, since the tests look at sizes and not at pixels.
    QImage render(const QImage& image, const std::vector<RedactionRegion>&, RedactionStyle, const WatermarkConfig&,
                  std::stop_token) override
    {
        return image;
    }
    QByteArray encode(const QImage&, const ExportFormat&, double) override { return QByteArray(encodeSize, 'p'); }
    // Scale and quality are fixed so the status line can be predicted. Whether the limit is met is
    // worked out from the real length, and a result exactly at the limit counts as met.
    TargetSizeResult encodeToTarget(const QImage&, qint64 targetBytes, bool, std::stop_token) override
    {
        QByteArray data(targetSize, 'j');
        return TargetSizeResult{data, 0.76, 0.62, data.size() <= targetBytes};
    }
    // Tests change these between estimates. A new value takes effect at the next encode, so
    // something in the model has to start one.
    int encodeSize = 1234567;
    // Exactly 200 x 1024 bytes, the largest result that still meets a 200 KB limit.
    int targetSize = 204800;
};

// Shows a footer on its own view model. The fixture keeps the scheduler and the encoder, which it
// shares with the model, so that a test can decide when jobs run and how large their results are.
class ExportFooterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = std::make_unique<PardellaViewModel>(
            ModelServices{scheduler, std::make_shared<FakeRecognizer>(), imaging, std::make_shared<MemoryPreferences>(),
                          std::make_shared<FakeDesktop>()});
        footer = std::make_unique<ExportFooter>(model.get());
        footer->resize(336, 260);
        footer->show();
    }
    // Hands the image to the model directly, without a file or dialog, and drains the scheduler so
    // the first size estimate is finished on return. No value for originalBytes stands for a
    // picture without a file size.
    void openImage(std::optional<qint64> originalBytes, ImageMetadataReport report = {})
    {
        QImage image(40, 30, canonicalFormat);
        image.fill(Qt::white);
        model->applyLoadedImage(LoadedImage{image, 1, report, originalBytes});
        scheduler->drain();
    }
    // Finds a widget by its object name and type. A wrong name is reported here with the name,
    // before the caller uses the result.
    template <typename T>
    T* child(const QString& name) const
    {
        T* w = footer->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    bool shown(const char* name) const { return child<QWidget>(QLatin1String(name))->isVisible(); }
    QString text(const char* name) const { return child<QLabel>(QLatin1String(name))->text(); }
    QColor colour(const char* name) const
    {
        return child<QLabel>(QLatin1String(name))->palette().color(QPalette::WindowText);
    }
    // Types with real key events. The old content is selected first so the new text replaces it,
    // and Return commits the value.
    void typeTarget(const QString& typed)
    {
        auto* field = child<QLineEdit>("customTargetKB");
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
    }

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<SizedImaging> imaging = std::make_shared<SizedImaging>();
    // Members are destroyed in reverse order, so the footer goes before the model it points to.
    // Keep it declared after the model.
    std::unique_ptr<PardellaViewModel> model;
    std::unique_ptr<ExportFooter> footer;
};

TEST_F(ExportFooterTest, WithoutAnImageNothingCanBeExported)
{
    // The dash stands for an unknown size. It is shown without a spinner because no estimate is
    // running.
    EXPECT_EQ(text("sizeText"), QStringLiteral("—"));
    EXPECT_TRUE(shown("sizeText"));
    EXPECT_FALSE(shown("sizeSpinner"));
    EXPECT_EQ(text("metadataLine"), QStringLiteral("已自动抹除 GPS / 相机等隐私元数据 (0)"));
    EXPECT_FALSE(shown("savingLine"));
    EXPECT_FALSE(child<PanelButton>("copyCleanImage")->isEnabled());
    EXPECT_FALSE(child<PanelButton>("exportCleanImage")->isEnabled());
}

TEST_F(ExportFooterTest, SizeIndicatorStates)
{
    openImage(2000000, ImageMetadataReport{2, 5, 3, 0, {}});
    EXPECT_TRUE(shown("sizeText"));
    EXPECT_EQ(text("sizeText"), formatFileByteCount(1234567));
    EXPECT_EQ(text("sizeText"), QStringLiteral("1.2 MB"));
    EXPECT_EQ(colour("sizeText"), theme::primaryColor());
    EXPECT_TRUE(shown("savingLine"));
    // 1,234,567 of 2,000,000 bytes saves 38.3%, shown as 38. The metadata count below is 2 + 5 + 3
    // + 0 = 10.
    EXPECT_EQ(text("savingLine"), QStringLiteral("原图 2 MB · 减小 38%"));
    EXPECT_EQ(text("metadataLine"), QStringLiteral("已自动抹除 GPS / 相机等隐私元数据 (10)"));
    EXPECT_TRUE(child<PanelButton>("copyCleanImage")->isEnabled());

    // A running estimate shows the spinner even though an older size is known.
    model->setExportScale(ExportScale::medium);
    // The new estimate is waiting in the scheduler, which keeps the footer in its busy state long
    // enough to be checked.
    ASSERT_TRUE(model->isCalculatingSize());
    EXPECT_TRUE(shown("sizeSpinner"));
    EXPECT_FALSE(shown("sizeText"));
    scheduler->drain();
    EXPECT_FALSE(shown("sizeSpinner"));

    // Target mode: met exactly at the budget, in green; one byte more is not met.
    child<SwitchToggle>("limitExportSize")->click();
    EXPECT_TRUE(model->limitExportSize());
    scheduler->drain();
    EXPECT_EQ(text("sizeText"), QStringLiteral("200.0 KB (204,800 B) · 已达标 (≤ 200 KB)"));
    EXPECT_EQ(colour("sizeText"), QColor(0x28, 0xCD, 0x41));
    EXPECT_EQ(text("autoAdjustStatus"), QStringLiteral("已自动调整：76% 尺寸 · 62% 画质"));
    imaging->targetSize = 204801;
    // Changing the fake's size alone does nothing. This setting is changed to make the model
    // estimate again with the new value.
    model->setEnhanceDocumentText(false);
    scheduler->drain();
    EXPECT_EQ(text("sizeText"), QStringLiteral("200.0 KB (204,801 B) · 未达标 (≤ 200 KB)"));
    EXPECT_EQ(colour("sizeText"), theme::primaryColor());

    // A failed estimate leaves no size.
    imaging->targetSize = 0;
    model->applyLoadedImage(LoadedImage{});
    // The dash is back at once, without draining the scheduler.
    EXPECT_EQ(text("sizeText"), QStringLiteral("—"));
}

TEST_F(ExportFooterTest, NoSavingLineForPastedPicturesOrBiggerExports)
{
    openImage(std::nullopt);
    EXPECT_FALSE(shown("savingLine"));
    // The original is exactly as large as the encoded result, so nothing is saved and the line
    // stays hidden.
    openImage(1234567);
    EXPECT_FALSE(shown("savingLine"));
}

TEST_F(ExportFooterTest, ModeControlsFollowTheLimitAndTheFormat)
{
    openImage(1000);
    // The three controls that belong to target mode, checked as one group.
    auto targetShown = [&] { return shown("targetPreset:200") && shown("customTargetKB") && shown("autoAdjustStatus"); };
    EXPECT_FALSE(targetShown());
    EXPECT_TRUE(shown("exportFormat"));
    EXPECT_TRUE(shown("exportScale"));
    EXPECT_FALSE(shown("jpegQuality"));

    child<SegmentTrack>("exportFormat")->segment(1)->click();
    EXPECT_EQ(model->exportFormatChoice(), ExportFormatChoice::jpeg);
    EXPECT_EQ(child<SegmentTrack>("exportFormat")->selectedIndex(), 1);
    EXPECT_TRUE(shown("jpegQuality"));
    EXPECT_EQ(text("jpegQualityValue"), QStringLiteral("88%"));
    // The slider counts whole percents while the model keeps a fraction, so 61 becomes 0.61.
    child<QSlider>("jpegQuality")->setValue(61);
    EXPECT_EQ(model->jpegQuality(), 0.61);
    EXPECT_EQ(text("jpegQualityValue"), QStringLiteral("61%"));

    child<SegmentTrack>("exportScale")->segment(2)->click();
    EXPECT_EQ(model->exportScale(), ExportScale::small);
    EXPECT_EQ(child<SegmentTrack>("exportScale")->selectedIndex(), 2);

    // Set on the model and not by a click, so the switch and the visible controls have to follow
    // the model.
    model->setLimitExportSize(true);
    EXPECT_TRUE(child<SwitchToggle>("limitExportSize")->isChecked());
    EXPECT_TRUE(targetShown());
    EXPECT_FALSE(shown("exportFormat"));
    EXPECT_FALSE(shown("exportScale"));
    // The format is still JPEG here, so the hidden slider is due to the limit and not to the
    // format.
    EXPECT_FALSE(shown("jpegQuality")) << "never in target mode";
    child<QCheckBox>("enhanceDocumentText")->click();
    EXPECT_FALSE(model->enhanceDocumentText());

    model->setLimitExportSize(false);
    child<SegmentTrack>("exportFormat")->segment(0)->click();
    EXPECT_EQ(model->exportFormatChoice(), ExportFormatChoice::png);
    EXPECT_FALSE(shown("jpegQuality"));
}

TEST_F(ExportFooterTest, TargetChipsAndCustomFieldWriteClampedSizes)
{
    openImage(1000);
    model->setLimitExportSize(true);
    child<PanelButton>("targetPreset:1024")->click();
    EXPECT_EQ(model->targetKB(), 1024);
    // The size text comes from the estimate, so the new limit appears in it after the job has run.
    scheduler->drain();
    EXPECT_TRUE(text("sizeText").endsWith(QStringLiteral("(≤ 1024 KB)")));
    EXPECT_EQ(child<QLineEdit>("customTargetKB")->text(), QStringLiteral("1,024"));

    struct Case {
        const char* typed;
        int expected;
        const char* shownAfter;
    };
    // The cases run in order and build on each other: "abc" can't be parsed, so the target keeps
    // the 5000 of the case before and the field shows it again. Numbers out of range are moved to
    // the nearest limit, so "-7" becomes 30, and 30 and 5000 themselves are allowed. The field is
    // rewritten with the grouping of the locale.
    const Case cases[] = {
        {"20", 30, "30"},           {"6000", 5000, "5,000"}, {"99999999999", 5000, "5,000"}, {"30", 30, "30"},
        {"5000", 5000, "5,000"},    {"abc", 5000, "5,000"},  {"2,048", 2048, "2,048"},       {"-7", 30, "30"},
    };
    for (const Case& c : cases) {
        typeTarget(QString::fromUtf8(c.typed));
        EXPECT_EQ(model->targetKB(), c.expected) << c.typed;
        EXPECT_EQ(child<QLineEdit>("customTargetKB")->text(), QString::fromUtf8(c.shownAfter)) << c.typed;
    }
}

TEST_F(ExportFooterTest, ButtonsWaitWhileAnExportRuns)
{
    openImage(1000);
    model->setExportFormatChoice(ExportFormatChoice::jpeg);
    // Finishes the estimate started by the format change, so that it isn't still queued when the
    // copy begins.
    scheduler->drain();
    child<PanelButton>("copyCleanImage")->click();
    ASSERT_TRUE(model->isWorkingOnExport());
    // Copying blocks both buttons, not just the one clicked, so a second export can't be started
    // from here while the first is running.
    for (const char* name : {"copyCleanImage", "exportCleanImage"}) {
        auto* button = child<PanelButton>(QLatin1String(name));
        EXPECT_FALSE(button->isEnabled()) << name;
        EXPECT_TRUE(button->isBusy()) << name;
    }
    // Running the held job ends the export, after which the button can be used again and is no
    // longer busy.
    scheduler->drain();
    EXPECT_FALSE(model->isWorkingOnExport());
    EXPECT_TRUE(child<PanelButton>("exportCleanImage")->isEnabled());
    EXPECT_FALSE(child<PanelButton>("exportCleanImage")->isBusy());
}

} // namespace
} // namespace pardella::testing
