/*
 * Checks the toolbar, sidebar and status banner against the model they share. ContentViewTest
 * builds a whole ContentView and tests both directions: a model change must show in the buttons,
 * and a click must reach the model. BannerTest puts a StatusBanner on a bare host widget and
 * replaces its delay with a list of deadlines, which `advance` fires as it moves `now`. Timing can
 * thus be checked to the millisecond without waiting, except in the one test that uses the default
 * timer.
 */
#include "../../model/ModelFakes.h"

#include "ui/canvas/CanvasView.h"
#include "ui/shell/ContentView.h"
#include "ui/look/GlassCapsule.h"
#include "ui/sheets/Sheets.h"
#include "ui/inspector/Inspector.h"
#include "ui/shell/StatusBanner.h"
#include "ui/shell/Toolbar.h"

#include <QDialog>
#include <QLayout>
#include <QTest>

using namespace pardella;
using namespace pardella::testing;
using namespace std::chrono_literals;

namespace {

class ContentViewTest : public ModelTest {
protected:
    // The base set-up runs first because the view is built on the model.
    void SetUp() override
    {
        ModelTest::SetUp();
        view = std::make_unique<ContentView>(model.get());
        view->resize(1100, 700);
    }
    MainToolbar* bar() const { return view->toolbar(); }

    std::unique_ptr<ContentView> view;
};

// One row of the button table: the state to bring about, then what the buttons must show. `copyOn`
// covers the export button too.
struct ToolbarState {
    const char* name;
    bool image, detecting, exporting;
    bool detectOn, watermarkOn, copyOn;
    const char* detectTitle;
};

} // namespace

// Detecting blocks a second run but leaves watermark, copy and export usable; exporting blocks
// copy and export but not detection. Opening, pasting, composing, batch and sidebar stay enabled
// in all four states.
TEST_F(ContentViewTest, ButtonsFollowImageDetectionAndExport)
{
    const ToolbarState states[] = {
        {"no image", false, false, false, false, false, false, "一键识别打码"},
        {"image", true, false, false, true, true, true, "一键识别打码"},
        {"detecting", true, true, false, false, true, true, "正在识别…"},
        {"exporting", true, false, true, true, true, false, "一键识别打码"},
    };
    for (const ToolbarState& s : states) {
        SCOPED_TRACE(s.name);
        // Each state gets its own model and view, so a detection or export begun by one row cannot
        // show in the next.
        makeModel();
        view = std::make_unique<ContentView>(model.get());
        // An export that cannot use a finished estimate runs as a task.
        if (s.exporting)
            load();
        else if (s.image)
            loadSettled();
        if (s.detecting)
            model->runDetection();
        if (s.exporting)
            model->copyCleanImage();
        // Makes sure the wanted state was reached; otherwise the button checks would test
        // something else.
        ASSERT_EQ(model->isDetecting(), s.detecting);
        ASSERT_EQ(model->isWorkingOnExport(), s.exporting);
        EXPECT_EQ(bar()->detectButton()->isEnabled(), s.detectOn);
        EXPECT_EQ(bar()->detectButton()->text(), QString::fromUtf8(s.detectTitle));
        EXPECT_EQ(bar()->watermarkButton()->isEnabled(), s.watermarkOn);
        EXPECT_EQ(bar()->copyButton()->isEnabled(), s.copyOn);
        EXPECT_EQ(bar()->exportButton()->isEnabled(), s.copyOn);
        for (ToolbarButton* always : {bar()->openButton(), bar()->pasteButton(), bar()->composerButton(),
                                      bar()->batchButton(), bar()->sidebarButton()})
            EXPECT_TRUE(always->isEnabled()) << always->text().toStdString();
    }
}

// The page is recorded inside the signal that reports the start of the run. Reading it after the
// click would also pass if the page changed only after the run had begun.
TEST_F(ContentViewTest, DetectButtonShowsThePrivacyPageBeforeTheRun)
{
    loadSettled();
    // Starts on another page, so that the switch to privacy can be seen.
    model->setInspectorPage(InspectorPage::watermark);
    std::optional<InspectorPage> pageAtRun;
    QObject::connect(model.get(), &PardellaViewModel::isDetectingChanged, [&] {
        if (model->isDetecting())
            pageAtRun = model->inspectorPage();
    });
    bar()->detectButton()->click();
    EXPECT_EQ(pageAtRun, InspectorPage::privacy);
    EXPECT_TRUE(model->isDetecting());
}

TEST_F(ContentViewTest, WatermarkButtonFollowsTheWatermarkFromAnywhere)
{
    loadSettled();
    EXPECT_EQ(bar()->watermarkButton()->symbol(), QStringLiteral("seal"));
    EXPECT_FALSE(bar()->watermarkButton()->selected());
    bar()->watermarkButton()->click();
    EXPECT_TRUE(model->watermark().isEnabled);
    EXPECT_EQ(bar()->watermarkButton()->symbol(), QStringLiteral("checkmark.seal.fill"));
    EXPECT_TRUE(bar()->watermarkButton()->selected());

    // Changes a copy of the whole configuration, so the other watermark settings stay as they are.
    WatermarkConfig off = model->watermark();
    off.isEnabled = false;
    model->setWatermark(off); // as the watermark page does
    EXPECT_EQ(bar()->watermarkButton()->symbol(), QStringLiteral("seal"));
    EXPECT_FALSE(bar()->watermarkButton()->selected());
}

TEST_F(ContentViewTest, CopyAndExportButtonsCallTheModel)
{
    loadSettled();
    desktop->saveAnswer.reset();
    bar()->exportButton()->click();
    EXPECT_EQ(desktop->saveRequests.size(), 1u);
    bar()->copyButton()->click();
    scheduler->drain();
    EXPECT_EQ(desktop->clipboardWrites, 1);
}

// The inspector takes 336 and the rule beside it 1, hence the 337 at the end: a view 1100 wide
// leaves 763 for the canvas. Hiding must remove both, or the canvas would not reach the full
// width.
TEST_F(ContentViewTest, SidebarButtonRemovesRuleAndInspector)
{
    view->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->inspector()->isVisible());
    EXPECT_EQ(view->inspector()->width(), 336);
    EXPECT_EQ(bar()->sidebarButton()->text(), QStringLiteral("收起侧栏"));

    QTest::mouseClick(bar()->sidebarButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Applies the pending layout now, so the widths below are the new ones.
    view->layout()->activate();
    EXPECT_FALSE(view->showInspector());
    EXPECT_FALSE(view->inspector()->isVisible());
    EXPECT_FALSE(view->separatorRule()->isVisible());
    EXPECT_EQ(view->canvas()->width(), view->width());
    EXPECT_EQ(bar()->sidebarButton()->text(), QStringLiteral("显示侧栏"));

    bar()->sidebarButton()->click();
    view->layout()->activate();
    EXPECT_TRUE(view->inspector()->isVisible());
    EXPECT_EQ(view->canvas()->width(), view->width() - 337);
}

// The banner's 3-second wait runs on a clock the test moves by hand.
class BannerTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(800, 600);
        // The host is the parent and deletes the banner, so the fixture keeps a plain pointer.
        banner = new StatusBanner(model.get(), host.get());
        // Stores the deadline and the callback instead of starting a timer; nothing fires until
        // `advance` reaches it.
        banner->setDelay([this](std::chrono::milliseconds delay, std::function<void()> fire) {
            timers.push_back({now + delay, std::move(fire)});
        });
    }
    // Moves the clock, then fires what is due, including a deadline that equals `now`. The loop
    // uses an index because a callback may set a new banner and add a timer, which can move the
    // vector's storage.
    void advance(std::chrono::milliseconds step)
    {
        now += step;
        for (size_t i = 0; i < timers.size(); ++i)
            if (timers[i].first <= now && timers[i].second) {
                // Takes the callback out before calling it, so it runs once and survives a growing
                // vector. The emptied entry stays in the list and is skipped from then on.
                auto fire = std::exchange(timers[i].second, nullptr);
                fire();
            }
    }
    void show(const QString& text) { model->setStatusBanner(text); }

    std::unique_ptr<QWidget> host;
    StatusBanner* banner = nullptr;
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
    std::chrono::milliseconds now{0};
};

// The text contains markup and an ampersand and must be shown as it is, not read as rich text. At
// 2999 ms the banner stands, at 3000 ms it is gone from the model as well.
TEST_F(BannerTest, HidesAfterThreeSeconds)
{
    show(QStringLiteral("已复制 <b>成图</b> & 完成"));
    EXPECT_TRUE(banner->isShowingText());
    EXPECT_EQ(banner->shownText(), QStringLiteral("已复制 <b>成图</b> & 完成"));
    advance(2999ms);
    EXPECT_TRUE(model->statusBanner().has_value());
    advance(1ms);
    EXPECT_FALSE(model->statusBanner().has_value());
    EXPECT_FALSE(banner->isShowingText());
}

// Setting an equal text does not restart the wait: 2000 + 1000 ms after the first A the banner is
// cleared.
TEST_F(BannerTest, SameTextAgainDoesNotExtend)
{
    show(QStringLiteral("A"));
    advance(2000ms);
    show(QStringLiteral("A"));
    advance(1000ms);
    EXPECT_FALSE(model->statusBanner().has_value());
}

// A's timer is still in the list and fires at 3000, where it must leave B alone. B was set at
// 2000, so it stands at 4999 and goes at 5000.
TEST_F(BannerTest, ReplacementGetsItsOwnThreeSeconds)
{
    show(QStringLiteral("A"));
    advance(2000ms);
    show(QStringLiteral("B"));
    advance(1000ms); // A's time is up: B stays
    EXPECT_EQ(model->statusBanner(), QStringLiteral("B"));
    advance(1999ms);
    EXPECT_EQ(model->statusBanner(), QStringLiteral("B"));
    advance(1ms);
    EXPECT_FALSE(model->statusBanner().has_value());
}

// Clearing in between makes the second A a new showing, from 2000 to 5000. The first A's timer
// fires during the step to 3500 and must not end it, although the texts are equal, so comparing
// texts would not be enough.
TEST_F(BannerTest, SetClearSetShowsAFullThreeSecondsAgain)
{
    show(QStringLiteral("A"));
    advance(2000ms);
    model->setStatusBanner(std::nullopt);
    EXPECT_FALSE(banner->isShowingText());
    show(QStringLiteral("A"));
    advance(1500ms); // the first A would be over by now
    EXPECT_EQ(model->statusBanner(), QStringLiteral("A"));
    advance(1500ms);
    EXPECT_FALSE(model->statusBanner().has_value());
}

TEST_F(BannerTest, RealTimerHidesTheBanner)
{
    auto* live = new StatusBanner(model.get(), host.get());
    (void)live; // the default timer; the hand-driven banner above stays quiet
    show(QStringLiteral("C"));
    // The limit leaves one second beyond the banner's three for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->statusBanner().has_value(); }, 4000));
}

TEST_F(ContentViewTest, SheetFlagFollowsTheOpenSheet)
{
    QPointer<QDialog> opened;
    // The factory is static and outlives this test, while the lambda refers to locals. The real
    // one is therefore put back at the end.
    ContentView::setBatchSheetFactory([&](PardellaViewModel* m, QWidget* parent) {
        EXPECT_EQ(m, model.get());
        opened = new QDialog(parent);
        opened->setAttribute(Qt::WA_DeleteOnClose);
        opened->setWindowModality(Qt::WindowModal);
        opened->open();
    });
    view->show();
    bar()->batchButton()->click();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(view->showBatch());
    EXPECT_FALSE(view->showComposer());
    bar()->batchButton()->click(); // already presented: no second sheet
    opened->reject();
    // Delivers the deletion that closing has posted; the flag is checked after the sheet is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(view->showBatch());
    ContentView::setBatchSheetFactory(&showBatchExportSheet);
}

TEST_F(BannerTest, LongTextWrapsInsideTheContent)
{
    // Without animation the capsule has its final geometry at once.
    banner->setAnimated(false);
    show(QString(40, QChar(u'长')) + QStringLiteral(" ") + QString(40, QChar(u'字')));
    EXPECT_TRUE(banner->capsule()->isVisible() || !host->isVisible());
    // The widget's geometry includes room for the shadow; the limits apply to the visible capsule.
    // In the 800 wide host it may take 760, with 20 left free on the left.
    const QRect capsule = banner->capsule()->geometry().marginsRemoved(glassShadowMargins());
    EXPECT_LE(capsule.width(), host->width() - 40);
    EXPECT_GE(capsule.left(), 20);
    EXPECT_EQ(capsule.top(), StatusBanner::topOffset);
    EXPECT_GT(capsule.height(), 40); // more than one line
    model->setStatusBanner(std::nullopt);
    // isHidden reports an explicit hide even though the host was never shown; isVisible would be
    // false here in either case.
    EXPECT_TRUE(banner->capsule()->isHidden());
}
