/*
 * Drives the inspector sidebar with synthetic mouse, key and wheel input and checks its link to
 * the view model in both directions: what a control writes, and what it shows once the model
 * changes. The fixture puts the sidebar on the model owned by the base fixture, and tests reach
 * child widgets through the sidebar's accessors. Renders and detection wait on the fake scheduler,
 * so a test can look at the state in between before it calls drain(). Tests that depend on focus,
 * hide events or final geometry show the sidebar first; the others work on a sidebar that was
 * never shown.
 */
#include "../../model/ModelFakes.h"

#include "ui/inspector/DetectionSection.h"
#include "ui/inspector/Inspector.h"
#include "ui/inspector/KeywordChips.h"
#include "ui/inspector/StylePicker.h"
#include "ui/look/Theme.h"
#include "ui/inspector/WatermarkPage.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QTest>
#include <QToolButton>

using namespace pardella;
using namespace pardella::testing;

namespace {

// The sidebar keeps a raw pointer to the model. As a member of the derived class it is destroyed
// before the base's own members.
class InspectorTest : public ModelTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the sidebar is constructed from the base's
        // model pointer.
        ModelTest::SetUp();
        sidebar = std::make_unique<InspectorSidebar>(model.get());
        sidebar->resize(336, 900);
    }
    DetectionSection* detection() const { return sidebar->detectionSection(); }
    // Each call draws a fresh id, so regions with the same rectangle still count as separate ones;
    // the enabled flag is the one thing a caller varies.
    RedactionRegion manual(bool enabled) const
    {
        return RedactionRegion{QUuid::createUuid(), QRectF(0.1, 0.1, 0.2, 0.2), RedactionSource::makeManual(), enabled};
    }

    std::unique_ptr<InspectorSidebar> sidebar;
};

} // namespace

TEST_F(InspectorTest, TabsCountEnabledRegionsAndShowTheWatermarkState)
{
    EXPECT_EQ(sidebar->pageSwitch()->title(0), QStringLiteral("隐私打码 (0)"));
    EXPECT_EQ(sidebar->pageSwitch()->title(1), QStringLiteral("防盗水印"));
    // Two of the three regions are enabled, so the tab must read 2; a plain count of regions would
    // give 3.
    model->setRegions({manual(true), manual(false), manual(true)});
    EXPECT_EQ(sidebar->pageSwitch()->title(0), QStringLiteral("隐私打码 (2)"));
    // The configuration is set as a whole value, so it is copied from the model first and the
    // other fields keep what they had.
    WatermarkConfig on = model->watermark();
    on.isEnabled = true;
    model->setWatermark(on);
    EXPECT_EQ(sidebar->pageSwitch()->title(1), QStringLiteral("防盗水印 · 已开"));
}

TEST_F(InspectorTest, PageSwitchAndModelPageFollowEachOther)
{
    // The switch is a single widget, so the click is aimed at the centre of segment 1's rectangle.
    // Segment 0 stands for the privacy page and segment 1 for the watermark page.
    QTest::mouseClick(sidebar->pageSwitch(), Qt::LeftButton, {}, sidebar->pageSwitch()->segmentRect(1).center());
    EXPECT_EQ(model->inspectorPage(), InspectorPage::watermark);
    EXPECT_EQ(sidebar->currentPage(), sidebar->watermarkPage());
    model->setInspectorPage(InspectorPage::privacy);
    EXPECT_EQ(sidebar->pageSwitch()->current(), 0);
    EXPECT_EQ(sidebar->currentPage(), sidebar->privacyPage());
}

TEST_F(InspectorTest, WithoutImageOnlyTheWatermarkPageAndDetectButtonAreDisabled)
{
    EXPECT_FALSE(sidebar->watermarkPage()->isEnabled());
    EXPECT_TRUE(sidebar->privacyPage()->isEnabled());
    EXPECT_FALSE(detection()->detectButton()->isEnabled());
    // Keywords, categories and the style can be prepared before an image is loaded, so these
    // controls must stay usable.
    EXPECT_TRUE(detection()->keywordField()->isEnabled());
    EXPECT_TRUE(detection()->checkBox(SensitiveCategory::face)->isEnabled());
    EXPECT_TRUE(sidebar->stylePicker()->row(RedactionStyle::pixelate)->isEnabled());
    loadSettled();
    EXPECT_TRUE(sidebar->watermarkPage()->isEnabled());
    EXPECT_TRUE(detection()->detectButton()->isEnabled());
}

TEST_F(InspectorTest, StyleRowsSelectAndReselect)
{
    loadSettled();
    StylePicker* picker = sidebar->stylePicker();
    EXPECT_TRUE(picker->row(RedactionStyle::gaussianBlur)->isSelected());
    QTest::mouseClick(picker->row(RedactionStyle::pixelate), Qt::LeftButton);
    EXPECT_EQ(model->selectedStyle(), RedactionStyle::pixelate);
    EXPECT_TRUE(picker->row(RedactionStyle::pixelate)->isSelected());
    EXPECT_FALSE(picker->row(RedactionStyle::gaussianBlur)->isSelected());
    // The render caused by the first click is run here, so that it cannot raise the count taken
    // next.
    scheduler->drain();

    // The chosen style again still renders again.
    const int renders = imaging->renderCalls;
    QTest::mouseClick(picker->row(RedactionStyle::pixelate), Qt::LeftButton);
    scheduler->drain();
    EXPECT_GT(imaging->renderCalls, renders);
}

// The style rows are reached with Tab, show the focus, and Space chooses the focused
// row's style.
TEST_F(InspectorTest, StyleRowsAreChosenFromTheKeyboard)
{
    loadSettled();
    sidebar->show();
    // Keyboard focus is granted in the active window, so without this wait the hasFocus() checks
    // below could fail for reasons unrelated to the rows.
    QApplication::setActiveWindow(sidebar.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sidebar.get()));
    StylePicker* picker = sidebar->stylePicker();
    StyleOptionRow* blur = picker->row(RedactionStyle::gaussianBlur);
    StyleOptionRow* pixelate = picker->row(RedactionStyle::pixelate);
    // The reference picture is taken before focus is moved to this row. The row is not yet the
    // chosen style in either grab, so a difference comes from the focus and not from the
    // selection.
    const QImage unfocused = pixelate->grab().toImage();

    blur->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(blur->hasFocus());
    // One Tab has to lead straight from the blur row to the pixelate row, so the two must be
    // neighbours in the tab order.
    QTest::keyClick(blur, Qt::Key_Tab);
    ASSERT_TRUE(pixelate->hasFocus());
    EXPECT_NE(pixelate->grab().toImage(), unfocused);
    QTest::keyClick(pixelate, Qt::Key_Space);
    EXPECT_EQ(model->selectedStyle(), RedactionStyle::pixelate);
}

TEST_F(InspectorTest, DetectButtonRunsDetectionAndShowsProgress)
{
    loadSettled();
    detection()->detectButton()->click();
    // Detection is still waiting on the scheduler here, which is what makes the busy state
    // observable; drain() below finishes it.
    EXPECT_TRUE(model->isDetecting());
    EXPECT_FALSE(detection()->detectButton()->isEnabled());
    EXPECT_TRUE(detection()->detectButton()->isBusy());
    EXPECT_EQ(detection()->detectButton()->text(), QStringLiteral("正在本机识别…"));
    scheduler->drain();
    EXPECT_FALSE(detection()->detectButton()->isBusy());
    EXPECT_EQ(detection()->detectButton()->text(), QStringLiteral("一键识别图中隐私信息"));
}

TEST_F(InspectorTest, CategoryCheckboxesWriteTheSetAndFollowIt)
{
    // Before any click the boxes must mirror the default set, category by category.
    for (SensitiveCategory c : allSensitiveCategories)
        EXPECT_EQ(detection()->checkBox(c)->isChecked(), defaultEnabledCategories().count(c) > 0);

    int writes = 0;
    QObject::connect(model.get(), &PardellaViewModel::enabledCategoriesChanged, [&] { ++writes; });
    // This relies on phone being in the default set and face being absent from it: the first click
    // takes a category out, the second puts one in.
    QTest::mouseClick(detection()->checkBox(SensitiveCategory::phone), Qt::LeftButton);
    EXPECT_EQ(model->enabledCategories().count(SensitiveCategory::phone), 0u);
    QTest::mouseClick(detection()->checkBox(SensitiveCategory::face), Qt::LeftButton);
    EXPECT_EQ(model->enabledCategories().count(SensitiveCategory::face), 1u);
    EXPECT_EQ(writes, 2); // one write per toggle, no echo from the model's update

    // Now the other direction: replacing the set in the model must untick each category that is
    // not in it.
    model->setEnabledCategories({SensitiveCategory::email});
    for (SensitiveCategory c : allSensitiveCategories)
        EXPECT_EQ(detection()->checkBox(c)->isChecked(), c == SensitiveCategory::email);
}

TEST(KeywordEditing, AddAndRemoveRules)
{
    // An empty `after` means the draft changes nothing and there is no list to write; otherwise it
    // holds the complete new list.
    struct Case {
        QStringList before;
        QString draft;
        std::optional<QStringList> after;
    };
    // The draft is trimmed before it is compared, so " abc " counts as a duplicate of "abc" and "
    // " as empty; both give no list. Comparison is case-sensitive, so "Abc" is added next to
    // "abc".
    const Case adds[] = {
        {{}, QStringLiteral("  abc \n"), QStringList{QStringLiteral("abc")}},
        {{QStringLiteral("abc")}, QStringLiteral(" abc "), std::nullopt},
        {{QStringLiteral("abc")}, QStringLiteral("   "), std::nullopt},
        {{QStringLiteral("abc")}, QStringLiteral("Abc"), QStringList{QStringLiteral("abc"), QStringLiteral("Abc")}},
    };
    for (const Case& c : adds)
        EXPECT_EQ(keywordsAfterAdding(c.before, c.draft), c.after) << c.draft.toStdString();

    // Removal goes by value: taking "a" out of a, b, a leaves just b. A keyword that is not
    // present gives the list back unchanged.
    const QStringList twice{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")};
    EXPECT_EQ(keywordsAfterRemoving(twice, QStringLiteral("a")), QStringList{QStringLiteral("b")});
    EXPECT_EQ(keywordsAfterRemoving(twice, QStringLiteral("z")), twice);
}

TEST_F(InspectorTest, KeywordFieldAddsOnReturnAndButtonAndAlwaysEmpties)
{
    QLineEdit* field = detection()->keywordField();
    EXPECT_FALSE(detection()->addButton()->isEnabled());
    // Two spaces trim to nothing, so the add button has to stay disabled although the field is not
    // empty.
    QTest::keyClicks(field, QStringLiteral("  "));
    EXPECT_FALSE(detection()->addButton()->isEnabled());
    field->setText(QStringLiteral(" 张三 "));
    EXPECT_TRUE(detection()->addButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(model->customKeywords(), QStringList{QStringLiteral("张三")});
    EXPECT_EQ(field->text(), QString());
    // Adding a keyword also stores the new list in the preferences, in trimmed form.
    EXPECT_EQ(preferences->lists[customKeywordsKey], QStringList{QStringLiteral("张三")});

    int writes = 0;
    QObject::connect(model.get(), &PardellaViewModel::customKeywordsChanged, [&] { ++writes; });
    // A duplicate is refused without a model write, yet the field is still emptied, just as after
    // a successful add.
    field->setText(QStringLiteral("张三"));
    detection()->addButton()->click();
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(detection()->chips()->keywords(), model->customKeywords());
}

TEST_F(InspectorTest, ChipRemovesEveryEqualKeyword)
{
    // The model accepts a list with duplicates, even though adding through the field refuses them,
    // so three chips appear.
    model->setCustomKeywords({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")});
    FlowKeywords* chips = detection()->chips();
    ASSERT_EQ(chips->keywords().size(), 3);
    ASSERT_NE(chips->removeButton(2), nullptr);
    // The click hits the last "a" at index 2, and the "a" at index 0 must go with it, because
    // removal works by value and not by position.
    QTest::mouseClick(chips->removeButton(2), Qt::LeftButton);
    EXPECT_EQ(model->customKeywords(), QStringList{QStringLiteral("b")});
    // Widgets handed to deleteLater() wait for an event loop, which a test body does not run, so
    // their deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(chips->keywords(), QStringList{QStringLiteral("b")});
}

TEST_F(InspectorTest, HidingTheSidebarDiscardsTheDraft)
{
    // A widget that was never shown gets no hide event, so the sidebar must be visible before
    // hide() can have an effect.
    sidebar->show();
    detection()->keywordField()->setText(QStringLiteral("半截"));
    // Switching pages hides the privacy page too, but the draft must survive that; it is the
    // hiding of the whole sidebar that clears it.
    model->setInspectorPage(InspectorPage::watermark);
    model->setInspectorPage(InspectorPage::privacy);
    EXPECT_EQ(detection()->keywordField()->text(), QStringLiteral("半截"));
    sidebar->hide();
    EXPECT_EQ(detection()->keywordField()->text(), QString());
}

TEST_F(InspectorTest, AKeywordWiderThanTheColumnDoesNotWidenThePage)
{
    BorderedButton* add = detection()->addButton();
    // Gives the button's right edge in sidebar coordinates. The two rounds of events let layout
    // requests that are posted along the way settle before the position is read.
    const auto addRightEdge = [&] {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return add->mapTo(sidebar.get(), QPoint(add->width(), 0)).x();
    };
    sidebar->show();
    const int before = addRightEdge();
    // Without spaces the keyword offers no place to wrap. If its chip imposed its full width on
    // the column, the add button would move to the right.
    model->setCustomKeywords({QStringLiteral("averyveryverylongkeywordwithoutanyspacesatallthatisverylongindeed")});
    EXPECT_EQ(addRightEdge(), before);
    // The comparison above would also hold if the page had been too wide from the start, so the
    // edge is checked against the sidebar as well.
    EXPECT_LE(before, sidebar->width());
}

namespace {

// Walks up from the widget itself and returns the nearest scroll area, or null when no ancestor is
// one, as for a slider in the export footer.
QScrollArea* scrollAreaOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            return area;
    return nullptr;
}

// A wheel turned over the middle of `target`, delivered as the desktop does: a spontaneous
// event, which goes on to the parents while no one takes it.
void turnWheel(QWidget* target, int angle)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    // Qt measures wheel angles in eighths of a degree, so 120 is one notch of a common mouse
    // wheel; a negative value scrolls down.
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel); // sendEvent would clear the spontaneous flag
}

} // namespace

// Scrolling the page with the wheel over a slider scrolls the page and leaves the setting
// alone; only a slider with the keyboard focus takes the wheel.
TEST_F(InspectorTest, WheelOverAnUnfocusedSliderScrollsThePage)
{
    // The watermark page is disabled until an image is loaded, and a disabled slider could not
    // take the focus further down.
    load();
    sidebar->resize(336, 500);
    sidebar->show();
    QApplication::setActiveWindow(sidebar.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sidebar.get()));
    model->setInspectorPage(InspectorPage::watermark);
    // The loop expects the jpegQuality slider to be visible, so JPEG is chosen before it starts.
    model->setExportFormatChoice(ExportFormatChoice::jpeg);
    QCoreApplication::processEvents();

    for (const char* name : {"fontSizeSlider", "densitySlider", "opacitySlider", "angleSlider", "jpegQuality"}) {
        SCOPED_TRACE(name);
        auto* slider = sidebar->findChild<QSlider*>(QString::fromLatin1(name));
        ASSERT_NE(slider, nullptr);
        ASSERT_TRUE(slider->isVisible());
        // The previous pass ended with its slider focused, so the focus is moved away before the
        // unfocused half begins.
        sidebar->setFocus();
        const int value = slider->value();
        const WatermarkConfig watermark = model->watermark();
        const double quality = model->jpegQuality();
        QScrollArea* area = scrollAreaOf(slider);
        QScrollBar* bar = area ? area->verticalScrollBar() : nullptr;
        // Starting from the middle leaves room below; at the maximum the bar could not grow and
        // the check would fail.
        if (bar)
            bar->setValue(bar->maximum() / 2);
        const int scrolled = bar ? bar->value() : 0;

        turnWheel(slider, -120);
        // The slider and both model values are compared, so a write that bypasses the slider's own
        // position would show up too.
        EXPECT_EQ(slider->value(), value);
        EXPECT_EQ(model->watermark(), watermark);
        EXPECT_EQ(model->jpegQuality(), quality);
        if (bar) { // the export footer does not scroll
            EXPECT_GT(bar->value(), scrolled);
        }

        // The same wheel turn must now change the slider, which also proves that the event reaches
        // it and that the first half did not pass for lack of delivery. Each slider has to start
        // away from the end it is turned towards.
        slider->setFocus();
        ASSERT_TRUE(slider->hasFocus());
        turnWheel(slider, -120);
        EXPECT_NE(slider->value(), value);
    }
}

// However long a keyword is, its chip stays inside the column, cut with an ellipsis, and
// its remove button can be pressed.
TEST_F(InspectorTest, ALongKeywordKeepsItsRemoveButtonInTheColumn)
{
    // Chinese text may break between any two characters while a run of one Latin letter has no
    // break, so the two keywords put different demands on the chip's text layout.
    const QString chinese = QString(200, QChar(0x5B57));
    const QString latin = QString(200, QLatin1Char('w'));
    model->setCustomKeywords({QStringLiteral("短"), chinese, latin});
    sidebar->show();
    QCoreApplication::processEvents();
    FlowKeywords* chips = detection()->chips();
    QWidget* page = sidebar->privacyPage();
    // Goes from the last chip to the one before it, so removing index 2 leaves index 1 pointing at
    // the intended keyword.
    for (int index : {2, 1}) {
        QToolButton* remove = chips->removeButton(index);
        ASSERT_NE(remove, nullptr);
        QCoreApplication::processEvents();
        const QRect button(remove->mapTo(page, QPoint(0, 0)), remove->size());
        EXPECT_GE(button.left(), 0) << index;
        // Both edges are expressed in page coordinates, and the next check ties the chip area
        // itself to the page width. The click below is sent straight to the button and would
        // arrive even if it lay outside the column, so these checks are what prove it can be
        // reached.
        EXPECT_LE(button.right(), chips->mapTo(page, QPoint(chips->width(), 0)).x()) << index;
        EXPECT_LE(chips->mapTo(page, QPoint(chips->width(), 0)).x(), page->width()) << index;
        QTest::mouseClick(remove, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(model->customKeywords(), QStringList{QStringLiteral("短")});
}
