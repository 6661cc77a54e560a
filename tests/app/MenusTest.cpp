/*
 * Exercises the menu bar, the edit commands and the start-up helpers. Plain tests call free
 * functions or build a PardellaApp with its MainWindow, while the fixture runs installMenus on a
 * bare QMainWindow that holds one text field and one other widget. A triggered QAction goes
 * through the callbacks given to installMenus and ends at the model or the fake desktop, whose
 * state the tests then read. Keyboard focus decides whether an edit command acts on text or on the
 * image.
 */
#include "../model/ModelFakes.h"

#include "app/MainWindow.h"
#include "app/Menus.h"
#include "ui/canvas/CanvasView.h"
#include "ui/inspector/Inspector.h"
#include "ui/shell/ContentView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace pardella;
using namespace pardella::testing;

TEST(MenuZoom, StepsByAQuarterWithinBounds)
{
    // A step is a factor of 1.25 held between 0.1 and 4.0: 3.5 would become 4.375 and stops at
    // 4.0, while 0.05 would become 0.0625 and is lifted to 0.1.
    const std::pair<double, double> in[] = {{1.0, 1.25}, {3.5, 4.0}, {4.0, 4.0}, {0.05, 0.1}};
    for (auto [from, to] : in)
        EXPECT_DOUBLE_EQ(zoomedIn(from), to) << from;
    // Stepping out divides by the same factor, so 0.11 would give 0.088 and stops at 0.1. From 6.0
    // the result is 4.8, still above the range, and becomes 4.0.
    const std::pair<double, double> out[] = {{1.25, 1.0}, {0.11, 0.1}, {0.1, 0.1}, {6.0, 4.0}};
    for (auto [from, to] : out)
        EXPECT_DOUBLE_EQ(zoomedOut(from), to) << from;
}

TEST(HelpPages, HttpsOnTheConfiguredHost)
{
    EXPECT_EQ(helpPageURL(privacyPagePath).toString(), QStringLiteral("https://%1/pardella/privacy").arg(helpHost));
    EXPECT_EQ(helpPageURL(supportPagePath).toString(), QStringLiteral("https://%1/pardella/support").arg(helpHost));
    // The two checks above take the host from helpHost itself, so they alone would not demand that
    // it is set.
    EXPECT_FALSE(helpHost.isEmpty());
}

TEST(MainWindowEntry, OpensAtAComfortableSizeWithinTheScreen)
{
    // Each side is limited on its own: a screen of 1280x800 keeps the full width and cuts only the
    // height from 820 to 800. A default QSize is invalid (-1x-1) and gives the full preferred size
    // instead of a clamped one.
    const std::pair<QSize, QSize> cases[] = {
        {{1920, 1080}, {1280, 820}}, {{1280, 800}, {1280, 800}}, {{1024, 768}, {1024, 768}}, {{}, {1280, 820}}};
    for (const auto& [available, size] : cases)
        EXPECT_EQ(initialWindowSize(available), size) << available.width() << "x" << available.height();
}

TEST(OpenRequests, FilesWithoutSwitches)
{
    // The program name in front is dropped. /tmp/out disappears together with --render-demo, but
    // b.jpg survives behind -platform, so a switch does not swallow its neighbour in general.
    const QStringList args{QStringLiteral("pardella"), QStringLiteral("/tmp/a.png"), QStringLiteral("--render-demo"),
                           QStringLiteral("/tmp/out"), QStringLiteral("-platform"), QStringLiteral("b.jpg")};
    EXPECT_EQ(openRequestArguments(args), (QStringList{QStringLiteral("/tmp/a.png"), QStringLiteral("b.jpg")}));
}

TEST(TestHost, EnvironmentGivesAnEmptyWindowWithoutModel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(solidImage(8, 8).save(file));
    // Set ahead of both the app and the window, so it holds whichever of them reads it. The
    // assertions that can leave the test early all come before this line; one placed after it
    // could skip the qunsetenv below and leave the variable set for later tests in this process.
    qputenv("XCTestConfigurationFilePath", "");
    PardellaApp app;
    {
        // The inner scope destroys the window while the app it refers to still exists and the
        // variable is still set.
        MainWindow window(app);
        EXPECT_EQ(qobject_cast<ContentView*>(window.centralWidget()), nullptr);
        EXPECT_TRUE(window.centralWidget()->children().isEmpty());
        // A file named on the command line neither makes a model nor opens.
        window.openRequests({file});
        EXPECT_FALSE(app.hasViewModel());
    }
    qunsetenv("XCTestConfigurationFilePath");
}

namespace {

// The model, fake desktop and scheduler come from ModelTest, so its SetUp has to run before the
// menus are installed.
class MenusTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        window = std::make_unique<QMainWindow>();
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        field = new QLineEdit(central);
        other = new QWidget(central);
        // A focusable widget that is no text field, for the cases where a key press is meant for
        // the image.
        other->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(field);
        layout->addWidget(other);
        window->setCentralWidget(central);
        // The model is looked up through the lambda when it is needed, and web pages go to the
        // fake desktop instead of a browser. No canvas callback is passed here, which matters for
        // the fit command.
        actions = installMenus(
            window->menuBar(), window.get(), [this] { return model.get(); },
            [this](const QUrl& url) { desktop->openWebPage(url); });
    }
    // Focus and window shortcuts need an active window, so tests that send keys call this first. A
    // failed ASSERT here returns only from this helper; the calling test carries on with the
    // failure recorded.
    void showActive()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Keeps the order of the model's regions, so comparing two results detects reordering as well
    // as removal.
    std::vector<QUuid> regionIDs() const
    {
        std::vector<QUuid> ids;
        for (const auto& r : model->regions())
            ids.push_back(r.id);
        return ids;
    }

    std::unique_ptr<QMainWindow> window;
    QLineEdit* field = nullptr;
    QWidget* other = nullptr;
    MenuActions actions;
};

} // namespace

TEST_F(MenusTest, MenusHoldTheCommandsInOrderWithOneActionPerKey)
{
    const QList<QAction*> menus = window->menuBar()->actions();
    QStringList titles;
    for (QAction* m : menus)
        titles << m->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("文件"), QStringLiteral("编辑"), QStringLiteral("画布"),
                                   QStringLiteral("帮助")}));
    struct Row {
        QAction* action;
        const char* title;
        const char* key;
    };
    const Row rows[] = {
        {actions.openImage, "打开图片…", "Ctrl+O"},     {actions.exportImage, "导出无 EXIF 图片…", "Ctrl+S"},
        {actions.quit, "退出", "Ctrl+Q"},               {actions.undo, "撤销", "Ctrl+Z"},
        {actions.paste, "粘贴", "Ctrl+V"},              {actions.copy, "复制", "Ctrl+C"},
        {actions.cut, "剪切", "Ctrl+X"},                {actions.selectAll, "全选", "Ctrl+A"},
        {actions.deleteRegion, "删除打码框", "Del"},    {actions.zoomIn, "放大", "Ctrl++"},
        {actions.zoomOut, "缩小", "Ctrl+-"},            {actions.fitWindow, "适应窗口", "Ctrl+0"},
        {actions.privacyPolicy, "隐私政策", ""},        {actions.support, "支持与常见问题", ""},
    };
    QSet<QString> keys;
    // shortcut() is just the first key of an action, whereas shortcuts() has the alternatives too.
    // The set spans all rows because Qt triggers neither action when two enabled ones share a key
    // in the same window.
    for (const Row& row : rows) {
        ASSERT_NE(row.action, nullptr) << row.title;
        EXPECT_EQ(row.action->text(), QString::fromUtf8(row.title));
        EXPECT_EQ(row.action->shortcut().toString(), QString::fromLatin1(row.key)) << row.title;
        EXPECT_TRUE(row.action->isEnabled());
        for (const QKeySequence& key : row.action->shortcuts()) {
            EXPECT_FALSE(keys.contains(key.toString())) << key.toString().toStdString();
            keys.insert(key.toString());
        }
    }
    const QList<QAction*> help = menus[3]->menu()->actions();
    ASSERT_EQ(help.size(), 2);
    EXPECT_EQ(help[0], actions.privacyPolicy);
    EXPECT_EQ(help[1], actions.support);
}

TEST_F(MenusTest, HelpItemsOpenTheirPages)
{
    actions.privacyPolicy->trigger();
    actions.support->trigger();
    ASSERT_EQ(desktop->pages.size(), 2u);
    EXPECT_EQ(desktop->pages[0], helpPageURL(QStringLiteral("/pardella/privacy")));
    EXPECT_EQ(desktop->pages[1], helpPageURL(QStringLiteral("/pardella/support")));
}

TEST_F(MenusTest, FileAndCanvasCommandsCallTheModel)
{
    actions.openImage->trigger();
    EXPECT_EQ(desktop->openDialogs, 1);
    loadSettled();
    actions.exportImage->trigger();
    EXPECT_EQ(desktop->saveRequests.size(), 1u);

    // Steps start from the effective zoom, not from zoom(). After the first step zoom() is 4.0,
    // and stepping out from that would give 3.2; the expected 0.1 can only come from the 0.11 set
    // in between.
    model->setEffectiveZoom(3.5);
    actions.zoomIn->trigger();
    EXPECT_DOUBLE_EQ(model->zoom(), 4.0);
    model->setEffectiveZoom(0.11);
    actions.zoomOut->trigger();
    EXPECT_DOUBLE_EQ(model->zoom(), 0.1);
    actions.fitWindow->trigger();
    // Zero lies below the smallest step of 0.1, so it cannot be mistaken for a zoom reached by
    // stepping; it is the value that stands for fitting the window.
    EXPECT_DOUBLE_EQ(model->zoom(), 0.0);
}

TEST_F(MenusTest, CopyGoesToAFocusedFieldElseCopiesTheImage)
{
    loadSettled();
    field->setText(QStringLiteral("仅此文字"));
    field->selectAll();
    QGuiApplication::clipboard()->clear();
    performEditCommand(EditCommand::copy, *model, field);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("仅此文字"));
    // An image copy finishes through the scheduler, so the queue is drained before the count is
    // read. Otherwise a copy started by mistake would still be pending and the zero would prove
    // nothing.
    scheduler->drain();
    EXPECT_EQ(desktop->clipboardWrites, 0);

    // A null text widget means that no field has the focus, and the same command now goes to the
    // image.
    performEditCommand(EditCommand::copy, *model, nullptr);
    scheduler->drain();
    EXPECT_EQ(desktop->clipboardWrites, 1);
}

TEST_F(MenusTest, TextCommandsWithoutFieldLeaveTheImageAlone)
{
    loadSettled();
    model->addManualRegion(QRectF(0.1, 0.1, 0.3, 0.3));
    for (EditCommand c : {EditCommand::cut, EditCommand::selectAll})
        performEditCommand(c, *model, nullptr);
    EXPECT_EQ(model->regions().size(), 1u);

    // QLineEdit::setText clears the undo history, so the cut is what the field's undo takes back,
    // restoring "ab".
    field->setText(QStringLiteral("ab"));
    performEditCommand(EditCommand::selectAll, *model, field);
    performEditCommand(EditCommand::cut, *model, field);
    EXPECT_EQ(field->text(), QString());
    performEditCommand(EditCommand::undo, *model, field);
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    EXPECT_EQ(model->regions().size(), 1u); // the field's undo, not the region's
    // Without a field, undo reaches the model and takes back the region added at the start.
    performEditCommand(EditCommand::undo, *model, nullptr);
    EXPECT_TRUE(model->regions().empty());
}

TEST_F(MenusTest, DeleteKeyRemovesTheSelectedRegionUnlessAFieldHasFocus)
{
    loadSettled();
    model->addManualRegion(QRectF(0.1, 0.1, 0.3, 0.3));
    model->addManualRegion(QRectF(0.5, 0.5, 0.3, 0.3));
    const std::vector<QUuid> ids = regionIDs();
    showActive();

    // No selection: nothing happens.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Delete);
    EXPECT_EQ(regionIDs(), ids);

    // With a region selected, only the field's focus can keep it from being deleted by the keys
    // that follow.
    model->setSelectedRegionID(ids[1]);
    field->setFocus();
    ASSERT_EQ(focusedTextWidget(), field);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(regionIDs(), ids);
    EXPECT_EQ(model->selectedRegionID(), ids[1]);
    // Triggering the action directly bypasses key delivery, so this shows that the command itself
    // looks at the focus and not just the shortcut handling.
    actions.deleteRegion->trigger(); // from the menu while the field has focus
    EXPECT_EQ(regionIDs(), ids);

    other->setFocus();
    EXPECT_EQ(focusedTextWidget(), nullptr);
    // Backspace works like Delete here. Removing the selected region also clears the selection, so
    // no ID of a missing region remains.
    QTest::keyClick(other, Qt::Key_Backspace);
    EXPECT_EQ(regionIDs(), std::vector<QUuid>{ids[0]});
    EXPECT_FALSE(model->selectedRegionID().has_value());
}

TEST_F(MenusTest, FitGoesThroughTheCanvasWhenThereIsOne)
{
    QMainWindow second;
    int fits = 0;
    // The extra callback takes over fitting completely: the zoom stays at 2.0, where the fixture's
    // own menus would set it to 0.0.
    const MenuActions withCanvas = installMenus(
        second.menuBar(), &second, [this] { return model.get(); }, [](const QUrl&) {}, [&] { ++fits; });
    model->setZoom(2.0);
    withCanvas.fitWindow->trigger();
    EXPECT_EQ(fits, 1);
    EXPECT_DOUBLE_EQ(model->zoom(), 2.0);
}

TEST(MainWindowEntry, ShowsTheEditorAndOpensRequestedFiles)
{
    // Redirects QStandardPaths to test locations. It comes before the app is built, so that paths
    // looked up during construction are already the redirected ones.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("截图:1.png"));
    ASSERT_TRUE(solidImage(64, 48).save(path));

    PardellaApp app;
    MainWindow window(app);
    auto* content = qobject_cast<ContentView*>(window.centralWidget());
    ASSERT_NE(content, nullptr);
    // The least room is the canvas's and the inspector's, below the toolbar; even at its
    // smallest the window gives them that much.
    EXPECT_EQ(content->columns()->minimumSize(), QSize(960, 640));
    // Asks for far less than the minimum, so the size reached is the smallest the window allows.
    // The events must be processed before the widths are read, or the layout may not have run yet.
    window.resize(1, 1);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_GE(content->columns()->width(), 960);
    EXPECT_GE(content->columns()->height(), 640);
    EXPECT_GE(content->canvas()->width() + content->inspector()->width(), 959);
    window.hide();
    ASSERT_TRUE(app.hasViewModel());
    EXPECT_EQ(content->model(), app.viewModel());

    // The good file comes first and the missing one last: the failure must show its banner without
    // discarding the image already loaded.
    window.openRequests({path, QStringLiteral("/no/such/file.png")});
    EXPECT_EQ(app.viewModel()->baseImage().size(), QSize(64, 48));
    EXPECT_TRUE(app.viewModel()->statusBanner()->startsWith(QStringLiteral("无法打开图片：")));
    const QString second = dir.filePath(QStringLiteral("b#2.png"));
    ASSERT_TRUE(solidImage(30, 20).save(second));
    // In the URL the # of the name is written as %23. Without decoding it back to a local path,
    // the file would not be found.
    window.openRequests({QUrl::fromLocalFile(second).toString()});
    EXPECT_EQ(app.viewModel()->baseImage().size(), QSize(30, 20));
}
