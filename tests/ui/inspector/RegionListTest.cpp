/*
 * Covers the wrapping arithmetic of the flow layout and the region list of the inspector. The
 * arithmetic is tested first as a plain function on sizes, then through FlowLayout with real
 * widgets. The list tests change the model or click a button, then compare rows, count, hint and
 * button states with the model's regions. Rows stand in the same order as the regions, so tests
 * address both by index.
 */
#include "../../model/ModelFakes.h"

#include "ui/inspector/KeywordChips.h"
#include "ui/inspector/RegionList.h"
#include "ui/look/Theme.h"

#include <QTest>
#include <QToolButton>

using namespace pardella;
using namespace pardella::testing;

TEST(FlowArrangement, WrapsWhenTheGapAndItemPassTheWidth)
{
    struct Case {
        const char* name;
        std::vector<qreal> widths;
        std::vector<QPointF> offsets;
        qreal height;
    };
    const qreal h = 20;
    // Traced with a width of 260 and a gap of 6: the second item starts at 100 + 6 = 106, and a
    // third would end at 312, so it moves to y = 26 and the height becomes 46. An item ending
    // exactly at 260 stays, as 106 + 154 does. An item wider than the row gets a row of its own,
    // with no empty row before it when it comes first.
    const Case cases[] = {
        {"empty", {}, {}, 0},
        {"third wraps", {100, 100, 100}, {{0, 0}, {106, 0}, {0, h + 6}}, 2 * h + 6},
        {"exact fit stays", {100, 154}, {{0, 0}, {106, 0}}, h},
        {"too wide alone", {300}, {{0, 0}}, h},
        {"too wide second", {50, 300, 10}, {{0, 0}, {0, h + 6}, {0, 2 * (h + 6)}}, 3 * h + 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QSizeF> sizes;
        for (qreal w : c.widths)
            sizes.emplace_back(w, h);
        const FlowArrangement a = arrangeFlow(sizes, 260, 6);
        EXPECT_EQ(a.offsets, c.offsets);
        // The reported width is the width that was offered, not the part in use, so even the empty
        // list gives 260 by 0.
        EXPECT_EQ(a.size, QSizeF(260, c.height));
    }
}

TEST(FlowArrangement, RowHeightIsTheTallestItem)
{
    // The first two items share a row that is 30 high, the taller of 10 and 30. The third starts
    // at 30 + 6 = 36, and its own 12 bring the total to 48.
    const FlowArrangement a = arrangeFlow({{100, 10}, {100, 30}, {100, 12}}, 260, 6);
    EXPECT_EQ(a.offsets[2], QPointF(0, 36));
    EXPECT_EQ(a.size.height(), 48);
}

TEST(FlowArrangement, LayoutUsesOpenWidthAndHeightForWidth)
{
    QWidget host;
    auto* flow = new FlowLayout(6, &host);
    for (int i = 0; i < 3; ++i) {
        auto* item = new QWidget;
        item->setFixedSize(100, 20);
        flow->addWidget(item);
    }
    // With no width given yet, the layout arranges for 260: two items, then one below, 20 + 6 + 20
    // = 46. At 400 the three need 3 * 100 + 2 * 6 = 312 and fit in one row.
    EXPECT_EQ(flow->sizeHint(), QSize(260, 46));
    EXPECT_EQ(flow->heightForWidth(400), 20);
    // Offsets are relative to the layout's origin at (5, 7): the second item lands at 5 + 106 =
    // 111, the third at 7 + 26 = 33 from the top.
    flow->setGeometry(QRect(5, 7, 260, 46));
    EXPECT_EQ(flow->itemAt(1)->geometry(), QRect(111, 7, 100, 20));
    EXPECT_EQ(flow->itemAt(2)->geometry(), QRect(5, 33, 100, 20));
}

namespace {

// Puts the section directly on the model, with no sidebar around it. It is never shown, so the
// tests read its state through accessors instead of looking at pixels.
class RegionListTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        list = std::make_unique<RegionListSection>(model.get());
        list->resize(308, 400);
    }
    std::unique_ptr<RegionListSection> list;
};

} // namespace

TEST_F(RegionListTest, EmptyListShowsTheHint)
{
    EXPECT_EQ(list->countText(), QStringLiteral("0"));
    EXPECT_TRUE(list->showsHint());
    EXPECT_TRUE(list->rows().empty());
    // With no regions, undo is the one button of these four that is disabled. The others remain
    // clickable and must simply have no effect.
    EXPECT_TRUE(list->enableAllButton()->isEnabled());
    EXPECT_TRUE(list->disableAllButton()->isEnabled());
    EXPECT_FALSE(list->undoButton()->isEnabled());
    EXPECT_TRUE(list->clearManualButton()->isEnabled());
    list->enableAllButton()->click();
    EXPECT_TRUE(model->regions().empty());
}

TEST_F(RegionListTest, RowsShowManualAndDetectedRegions)
{
    loadSettled();
    model->addManualRegion(QRectF(0.1, 0.1, 0.2, 0.2));
    detectSettled({FakeRecognizer::autoRegion(SensitiveCategory::phone, QRectF(0.5, 0.5, 0.2, 0.1))});
    model->setEnabledCategories({SensitiveCategory::phone, SensitiveCategory::face});
    // Work that the category change may have queued is run before the rows are read.
    scheduler->drain();

    ASSERT_EQ(list->rows().size(), model->regions().size());
    // The rows are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ(list->rows().size(), 2u);
    EXPECT_EQ(list->countText(), QStringLiteral("2"));
    EXPECT_FALSE(list->showsHint());
    RegionRow* manual = list->rows()[0];
    EXPECT_EQ(manual->iconName(), QStringLiteral("rectangle.dashed"));
    EXPECT_EQ(manual->titleText(), QStringLiteral("手动添加区域"));
    // A manual region carries no recognised text, so its row has no preview line, unlike the
    // detected phone number.
    EXPECT_FALSE(manual->hasPreviewLine());
    RegionRow* phone = list->rows()[1];
    EXPECT_EQ(phone->iconName(), QStringLiteral("phone"));
    EXPECT_EQ(phone->titleText(), QStringLiteral("手机号"));
    EXPECT_TRUE(phone->hasPreviewLine());
    EXPECT_EQ(phone->previewText(), QStringLiteral("x"));
}

TEST(RegionNames, FaceRegionUsesItsCategory)
{
    const RedactionRegion face{QUuid::createUuid(), QRectF(0, 0, 1, 1),
                               RedactionSource::makeAuto(SensitiveCategory::face, QStringLiteral("人脸")), true};
    EXPECT_EQ(regionIconName(face), QStringLiteral("face.smiling"));
    EXPECT_EQ(regionTitle(face), QStringLiteral("人脸"));
}

TEST_F(RegionListTest, RowButtonsToggleAndRemoveWithoutTouchingTheSelection)
{
    loadSettled();
    model->addManualRegion(QRectF(0.1, 0.1, 0.2, 0.2));
    model->addManualRegion(QRectF(0.5, 0.5, 0.2, 0.2));
    const QUuid first = model->regions()[0].id;
    model->setSelectedRegionID(first);
    // This pointer is used for the later clicks as well, so toggling a region must not replace its
    // row widget.
    RegionRow* row = list->rows()[0];
    EXPECT_EQ(row->stateText(), QStringLiteral("打码"));
    EXPECT_EQ(row->toggleSymbol(), QStringLiteral("checkmark.circle.fill"));

    QTest::mouseClick(row->toggleButton(), Qt::LeftButton);
    EXPECT_FALSE(model->regions()[0].isEnabled);
    EXPECT_EQ(list->rows()[0], row); // updated in place
    EXPECT_EQ(row->stateText(), QStringLiteral("放行"));
    EXPECT_EQ(row->toggleSymbol(), QStringLiteral("circle"));
    QTest::mouseClick(row->toggleButton(), Qt::LeftButton);
    EXPECT_EQ(row->stateText(), QStringLiteral("打码"));

    QTest::mouseClick(row->removeButton(), Qt::LeftButton);
    ASSERT_EQ(model->regions().size(), 1u);
    // The row leaves rows() at once, before any deferred deletion has been delivered.
    EXPECT_EQ(list->rows().size(), 1u);
    // The removed region was the selected one, and the selection still holds its id. A selected id
    // may therefore name a region that is no longer in the list.
    EXPECT_EQ(model->selectedRegionID(), first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(RegionListTest, HeaderAndFooterButtonsCallTheModel)
{
    loadSettled();
    model->addManualRegion(QRectF(0.1, 0.1, 0.2, 0.2));
    model->addManualRegion(QRectF(0.5, 0.5, 0.2, 0.2));
    list->disableAllButton()->click();
    for (const auto& r : model->regions())
        EXPECT_FALSE(r.isEnabled);
    list->enableAllButton()->click();
    for (const auto& r : model->regions())
        EXPECT_TRUE(r.isEnabled);

    EXPECT_TRUE(list->undoButton()->isEnabled());
    // Undo skips the two bulk switches before it and takes back the last added region, so the
    // count goes from 2 to 1. The second undo empties the list, which disables the button and
    // brings the hint back.
    list->undoButton()->click();
    EXPECT_EQ(model->regions().size(), 1u);
    EXPECT_TRUE(list->undoButton()->isEnabled());
    list->undoButton()->click();
    EXPECT_FALSE(list->undoButton()->isEnabled());
    EXPECT_TRUE(list->showsHint());

    model->addManualRegion(QRectF(0.1, 0.1, 0.2, 0.2));
    list->clearManualButton()->click();
    EXPECT_TRUE(model->regions().empty());
}
