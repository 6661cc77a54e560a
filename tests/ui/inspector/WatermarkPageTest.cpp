/*
 * Tests the watermark page from its text helpers up to the finished widget. Plain functions for
 * labels, chip selection and template lists are checked first with boundary values. The fixture
 * then builds the page on the model, finds controls by object name, operates them and compares the
 * model's whole configuration with the expected one. Signal counters run alongside, because a
 * control that is refreshed from the model must not write its value back.
 */
#include "ui/inspector/WatermarkPage.h"
#include "ui/inspector/WatermarkControls.h"
#include "ui/inspector/WatermarkTexts.h"

#include "../../model/ModelFakes.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace pardella::testing {
namespace {

using controls::PanelButton;
using controls::PresetChip;
using controls::SegmentTrack;
using controls::SwitchToggle;

TEST(WatermarkTexts, ValueTextsAndNames)
{
    struct Case {
        QString actual;
        const char* expected;
    };
    // Numbers are cut towards zero, not rounded: 64.9 gives 64, -12.7 gives -12, and -0.5 gives 0
    // without a minus sign. Angles beyond the 64-bit integer range stop at its limits, and NaN
    // shows a dash. A density of exactly 0.2 already belongs to the middle name, while 0.19 is
    // below it. Preset labels put a plus sign before positive angles but none before zero.
    const Case cases[] = {
        {densityLabel(0.19), "稀疏"},
        {densityLabel(0.2), "标准"},
        {densityLabel(0.36), "标准"},
        {densityLabel(0.55), "密集"},
        {densityLabel(0.86), "超密"},
        {densityLabel(1.0), "超密"},
        {fontSizeValueText(60), "60 pt"},
        {fontSizeValueText(64.9), "64 pt"},
        {opacityValueText(0.7), "70%"},
        {opacityValueText(0.1), "10%"},
        {opacityValueText(0.26), "26%"},
        {opacityValueText(0.29), "28%"}, // 0.29 * 100 is just below 29 in double precision
        {angleValueText(30), "30°"},
        {angleValueText(-12.7), "-12°"},
        {angleValueText(-0.5), "0°"},
        {angleValueText(std::numeric_limits<double>::quiet_NaN()), "—°"},
        {angleValueText(1e300), "9223372036854775807°"},
        {angleValueText(-std::numeric_limits<double>::infinity()), "-9223372036854775808°"},
        {anglePresetLabel(-45), "-45°"},
        {anglePresetLabel(30), "+30°"},
        {anglePresetLabel(0), "0°"},
        {saveTemplateTitle(3), "保存当前样式为模板 (3/8)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
}

TEST(WatermarkTexts, ChipSelection)
{
    // A font size chip needs exact equality; even 64.0001 deselects it.
    EXPECT_TRUE(fontSizeChipSelected(64, 64));
    EXPECT_FALSE(fontSizeChipSelected(65, 64));
    EXPECT_FALSE(fontSizeChipSelected(64.0001, 64));
    // Density chips allow a small distance: 0.37 is about 0.01 away from 0.38 and counts, 0.36 is
    // about 0.02 away and does not. NaN compares false with everything, so it selects no chip.
    EXPECT_TRUE(densityChipSelected(0.37, 0.38));
    EXPECT_FALSE(densityChipSelected(0.36, 0.38));
    EXPECT_FALSE(densityChipSelected(std::numeric_limits<double>::quiet_NaN(), 0.38));
}

TEST(WatermarkTexts, TemplateListOperations)
{
    WatermarkConfig a;
    WatermarkConfig b;
    b.text = QStringLiteral("b");
    // Seven entries are one short of the limit of eight, so the first save succeeds and the next
    // returns no list.
    std::vector<WatermarkConfig> seven(7, a);
    auto eight = templatesAfterSaving(seven, b);
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->size(), 8u);
    EXPECT_EQ(eight->back(), b);
    EXPECT_FALSE(templatesAfterSaving(*eight, b)) << "a ninth template is refused";

    const std::vector<WatermarkConfig> list = {a, b, a};
    // Deletion goes by position: index 2 removes the second `a` and leaves the equal one at index
    // 0. An index equal to the size, or a negative one, gives no list.
    EXPECT_EQ(templatesAfterDeleting(list, 2), (std::vector<WatermarkConfig>{a, b}));
    EXPECT_FALSE(templatesAfterDeleting(list, 3));
    EXPECT_FALSE(templatesAfterDeleting(list, -1));
}

class WatermarkPageTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        page = std::make_unique<WatermarkPage>(model.get());
        page->resize(308, 900);
    }
    template <typename T>
    T* child(const QString& name) const
    {
        // Searches the page's whole widget tree by object name. A wrong name is reported here
        // together with the name, before the null pointer reaches the caller.
        T* w = page->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QString label(const char* name) const { return child<QLabel>(QLatin1String(name))->text(); }
    // isVisibleTo() tells whether a button would be visible if the page were, so this works
    // although the page has not been shown. It leaves out hidden rows that are still children of
    // the page.
    std::vector<PanelButton*> templateButtons() const
    {
        std::vector<PanelButton*> out;
        for (auto* b : page->findChildren<PanelButton*>(QStringLiteral("templateApply")))
            if (b->isVisibleTo(page.get()))
                out.push_back(b);
        return out;
    }
    std::vector<QToolButton*> deleteButtons() const
    {
        std::vector<QToolButton*> out;
        for (auto* b : page->findChildren<QToolButton*>(QStringLiteral("templateDelete")))
            if (b->isVisibleTo(page.get()))
                out.push_back(b);
        return out;
    }

    std::unique_ptr<WatermarkPage> page;
};

TEST_F(WatermarkPageTest, EachControlWritesTheWholeValueOnce)
{
    // `act` operates one control, and `expect` makes the same change to a copy of the default
    // configuration. Comparing whole values thus also shows that the other fields were left alone.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<void(WatermarkConfig&)> expect;
    };
    // Density and opacity sliders count in thousandths, so 500 means 0.5 and 700 means 0.7; the
    // angle slider counts in tenths of a degree, so -127 means -12.7. Font size uses whole points.
    // Each target has to differ from the default, or there would be no change to count.
    const Case cases[] = {
        {"enable switch", [&] { child<SwitchToggle>("watermarkEnabled")->click(); },
         [](WatermarkConfig& w) { w.isEnabled = true; }},
        {"text preset", [&] { child<PanelButton>("textPreset:实名认证")->click(); },
         [](WatermarkConfig& w) { w.text = QStringLiteral("仅用于实名认证核验，他用无效"); }},
        {"date toggle", [&] { child<QCheckBox>("appendDate")->click(); },
         [](WatermarkConfig& w) { w.appendCurrentDate = false; }},
        {"font size chip", [&] { child<PresetChip>("fontSizePreset:中")->click(); },
         [](WatermarkConfig& w) { w.fontSize = 64; }},
        {"font size slider", [&] { child<QSlider>("fontSizeSlider")->setValue(65); },
         [](WatermarkConfig& w) { w.fontSize = 65; }},
        {"density chip", [&] { child<PresetChip>("densityPreset:超密")->click(); },
         [](WatermarkConfig& w) { w.density = 1.0; }},
        {"density slider", [&] { child<QSlider>("densitySlider")->setValue(500); },
         [](WatermarkConfig& w) { w.density = 0.5; }},
        {"colour", [&] { child<SegmentTrack>("watermarkColor")->segment(1)->click(); },
         [](WatermarkConfig& w) { w.color = WatermarkColor::warningRed; }},
        {"opacity slider", [&] { child<QSlider>("opacitySlider")->setValue(700); },
         [](WatermarkConfig& w) { w.opacity = 0.7; }},
        {"angle slider", [&] { child<QSlider>("angleSlider")->setValue(-127); },
         [](WatermarkConfig& w) { w.angleDegrees = -12.7; }},
        {"angle preset", [&] { child<PanelButton>("anglePreset:30")->click(); },
         [](WatermarkConfig& w) { w.angleDegrees = 30; }},
    };
    for (const Case& c : cases) {
        model->setWatermark(defaultWatermarkConfig);
        // Created after the reset, so that returning to the defaults is not counted as a write by
        // the control.
        SignalCounter writes(model.get(), &PardellaViewModel::watermarkChanged);
        c.act();
        WatermarkConfig expected = defaultWatermarkConfig;
        c.expect(expected);
        EXPECT_EQ(model->watermark(), expected) << c.what;
        // A second signal would mean that the control, refreshed from the model, had written its
        // value again.
        EXPECT_EQ(writes.count(), 1) << c.what;
    }
}

TEST_F(WatermarkPageTest, TypingWritesEachKeystrokeAndKeepsTheCursor)
{
    auto* field = child<QLineEdit>("watermarkText");
    field->clear();
    model->setWatermark(defaultWatermarkConfig); // the field shows the model again
    // QLineEdit::setText() moves the cursor to the end. If the model's update after "a" reset the
    // text that way, "b" would land behind the default text; typing at the front exposes this.
    field->setCursorPosition(0);
    SignalCounter writes(model.get(), &PardellaViewModel::watermarkChanged);
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(model->watermark().text, QStringLiteral("ab") + defaultWatermarkConfig.text);
    EXPECT_EQ(field->cursorPosition(), 2);
}

TEST_F(WatermarkPageTest, ModelValuesShowWithoutWritingBack)
{
    WatermarkConfig w;
    w.isEnabled = true;
    // The text contains markup so that the check below proves the field shows it literally.
    w.text = QStringLiteral("仅供<b>测试</b>");
    w.fontSize = 20; // below the slider's range, as a stored template may hold
    w.density = 0.37;
    w.opacity = 0.7;
    w.angleDegrees = -12.7;
    w.color = WatermarkColor::pureWhite;
    w.appendCurrentDate = false;
    SignalCounter writes(model.get(), &PardellaViewModel::watermarkChanged);
    model->setWatermark(w);
    // The one signal comes from setWatermark() itself.
    EXPECT_EQ(writes.count(), 1) << "showing the value writes nothing back";
    EXPECT_EQ(model->watermark(), w);

    EXPECT_TRUE(child<SwitchToggle>("watermarkEnabled")->isChecked());
    EXPECT_EQ(child<QLineEdit>("watermarkText")->text(), w.text);
    EXPECT_FALSE(child<QCheckBox>("appendDate")->isChecked());
    EXPECT_EQ(label("fontSizeValue"), QStringLiteral("20 pt"));
    // The slider stops at its lowest value, 36, while the label shows the true 20. The model still
    // equals `w`, so the clamped value must not travel back into it.
    EXPECT_EQ(child<QSlider>("fontSizeSlider")->value(), 36);
    EXPECT_EQ(label("densityValue"), QStringLiteral("标准"));
    EXPECT_TRUE(child<PresetChip>("densityPreset:标准")->isSelected());
    EXPECT_EQ(label("opacityValue"), QStringLiteral("70%"));
    EXPECT_EQ(label("angleValue"), QStringLiteral("-12°"));
    EXPECT_EQ(child<SegmentTrack>("watermarkColor")->selectedIndex(), 2);

    w.fontSize = 64;
    // At 0.36 the label still reads 标准, since it goes by ranges, but no chip is selected, since
    // chips go by closeness to their own value.
    w.density = 0.36;
    model->setWatermark(w);
    EXPECT_EQ(label("fontSizeValue"), QStringLiteral("64 pt"));
    for (const auto& preset : watermarkFontSizePresets())
        EXPECT_EQ(child<PresetChip>(QStringLiteral("fontSizePreset:") + preset.label)->isSelected(),
                  preset.label == QStringLiteral("中"));
    for (const auto& preset : watermarkDensityPresets())
        EXPECT_FALSE(child<PresetChip>(QStringLiteral("densityPreset:") + preset.label)->isSelected());
    EXPECT_EQ(label("densityValue"), QStringLiteral("标准"));
    EXPECT_EQ(writes.count(), 2);
}

TEST_F(WatermarkPageTest, TemplatesSaveUpToEightApplyAndDeleteByPosition)
{
    auto* save = child<PanelButton>("saveTemplate");
    EXPECT_EQ(save->title(), QStringLiteral("保存当前样式为模板 (0/8)"));
    EXPECT_TRUE(templateButtons().empty());

    WatermarkConfig other;
    other.text = QStringLiteral("其他");
    model->setWatermarkTemplates(std::vector<WatermarkConfig>(7, other));
    EXPECT_EQ(save->title(), QStringLiteral("保存当前样式为模板 (7/8)"));
    EXPECT_TRUE(save->isEnabled());

    WatermarkConfig current;
    // The template is saved while the watermark is off, and that switch state becomes part of the
    // template.
    current.isEnabled = false;
    current.text = QStringLiteral("关闭时保存");
    current.fontSize = 98;
    model->setWatermark(current);
    save->click();
    ASSERT_EQ(model->watermarkTemplates().size(), 8u);
    EXPECT_EQ(model->watermarkTemplates().back(), current);
    EXPECT_EQ(save->title(), QStringLiteral("保存当前样式为模板 (8/8)"));
    EXPECT_FALSE(save->isEnabled());
    SignalCounter listWrites(model.get(), &PardellaViewModel::watermarkTemplatesChanged);
    // A disabled button ignores click(), so the method is called directly to show that it observes
    // the limit itself.
    page->saveCurrentAsTemplate();
    EXPECT_EQ(listWrites.count(), 0) << "a ninth template is not saved";
    EXPECT_TRUE(preferences->bytes.count(watermarkTemplatesKey)) << "the list is stored";

    // Applying the saved template switches a running watermark off again.
    auto buttons = templateButtons();
    ASSERT_EQ(buttons.size(), 8u);
    EXPECT_EQ(buttons.back()->title(), current.text);
    WatermarkConfig running = defaultWatermarkConfig;
    running.isEnabled = true;
    model->setWatermark(running);
    buttons.back()->click();
    // Applying replaces the whole configuration, including the switch, instead of merging the
    // style into the running one.
    EXPECT_EQ(model->watermark(), current);

    // Equal rows stay separate rows; deleting the second removes exactly one entry.
    WatermarkConfig same;
    same.text = QStringLiteral("同一文案");
    WatermarkConfig last;
    last.text = QStringLiteral("最后");
    model->setWatermarkTemplates({same, same, last});
    // Buttons are looked up again after the list changes; those collected earlier belong to the
    // previous rows and must not be used any more.
    ASSERT_EQ(templateButtons().size(), 3u);
    deleteButtons().at(1)->click();
    EXPECT_EQ(model->watermarkTemplates(), (std::vector<WatermarkConfig>{same, last}));
    EXPECT_EQ(templateButtons().size(), 2u);

    SignalCounter staleWrites(model.get(), &PardellaViewModel::watermarkTemplatesChanged);
    // Position 2 was valid before the deletion. Two entries remain, at 0 and 1, so it now lies
    // just past the end and must cause neither a change nor a signal.
    page->deleteWatermarkTemplate(2);
    EXPECT_EQ(staleWrites.count(), 0) << "a position no longer in the list removes nothing";
}

} // namespace
// Template rows are entries of the section's column, 10 apart like the save button above
// them.
TEST_F(WatermarkPageTest, TemplateRowsSitTenApart)
{
    WatermarkConfig a;
    a.text = QStringLiteral("甲");
    model->setWatermarkTemplates({a, a, a});
    page->resize(308, 1200);
    // Positions are final once the page has been shown and its layout events have run.
    page->show();
    QCoreApplication::processEvents();
    std::vector<QRect> rows;
    for (auto* row : page->findChildren<QWidget*>(QStringLiteral("templateRow")))
        if (row->isVisibleTo(page.get()))
            rows.push_back(QRect(row->mapTo(page.get(), QPoint(0, 0)), row->size()));
    ASSERT_EQ(rows.size(), 3u);
    // findChildren() follows the widget tree, not the screen, so the rows are put in order from
    // top to bottom first.
    std::sort(rows.begin(), rows.end(), [](const QRect& l, const QRect& r) { return l.top() < r.top(); });
    auto* save = child<PanelButton>("saveTemplate");
    // Mapping y = height gives the first line below the save button, so the difference is the gap
    // itself.
    EXPECT_EQ(rows[0].top() - (save->mapTo(page.get(), QPoint(0, save->height())).y()), 10);
    // QRect::bottom() is the last line inside the rectangle, hence the extra 1: a row at 100 with
    // height 30 has bottom 129, and a next row at 140 gives 140 - 129 - 1 = 10.
    EXPECT_EQ(rows[1].top() - rows[0].bottom() - 1, 10);
    EXPECT_EQ(rows[2].top() - rows[1].bottom() - 1, 10);
}

} // namespace pardella::testing
