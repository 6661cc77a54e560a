/*
 * Drives the batch export sheet through its own widgets: the tests press buttons, drop data, read
 * labels and then look into the output folder. The Sheet fixture answers the image and folder
 * panels from its fields and wraps processBatchItem, so that hooks can fake or hold a step of an
 * item. The worker runs beside the test thread, which waits in waitUntil; what both touch is
 * therefore behind a mutex or atomic. Hooks have to be in place before the start button is
 * pressed.
 */
#include "ui/sheets/BatchExportSheet.h"

#include "model/PardellaViewModel.h"

#include "Fixtures.h"
#include "SheetTestSupport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <sys/stat.h>

using namespace pardella;
using pardella::testing::TempDir;
using pardella::testing::DragOutcome;
using pardella::testing::dragOnto;
using pardella::testing::darkInk;
using pardella::testing::drop;
using pardella::testing::pixelBox;
using pardella::testing::rectIn;
using pardella::testing::makeModel;
using pardella::testing::waitUntil;

namespace {

// Saves a gradient of the given size and returns its full path. The suffix of the name decides the
// file format.
QString writeImage(const TempDir& dir, const QString& name, QSize size)
{
    const QString path = dir.file(name);
    pardella::testing::gradientImage(size.width(), size.height()).save(path);
    return path;
}

// Lists plain files only, sorted by name, so that a test can compare the whole folder with an
// expected list and notice extra files too.
QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Finds a descendant by object name and type, at any depth. The result is null when nothing of
// type T has that name, which some tests use to show that a widget is absent.
template <typename T = QPushButton>
T* child(QWidget& root, const char* name)
{
    return root.findChild<T*>(QString::fromLatin1(name));
}

// What the list shows in one column of every row.
QStringList rowTexts(BatchExportSheet& sheet, const char* column)
{
    // Rows are item widgets whose labels carry the column as object name ("name", "size",
    // "status"), so the texts come from those labels and not from the list items.
    auto* list = child<QListWidget>(sheet, "items");
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemWidget(list->item(i))->findChild<QLabel*>(QString::fromLatin1(column))->text();
    return texts;
}

// A sheet whose panels answer from the test and whose worker is the real one with test hooks.
struct Sheet {
    // Declared ahead of the sheet, which gets a plain pointer to it. Members are destroyed in
    // reverse order, so the sheet goes first; the same holds for the fields that the callbacks
    // below reach through this.
    std::unique_ptr<PardellaViewModel> model = makeModel();
    TempDir sources;
    TempDir output;
    // The image panel's next answer; an empty list plays a cancelled panel.
    QStringList nextImages;
    // The folder panel's next answer; no value plays a cancelled panel.
    std::optional<QString> nextFolder;
    // Read each time an item is processed, so a test can fill it after the sheet is built.
    // Changing it during a run would race with the worker.
    BatchItemHooks hooks;
    std::mutex seenMutex;
    // One entry for each call of the worker, failed items included. Guarded by seenMutex during a
    // run.
    std::vector<BatchOptions> seenOptions;
    std::unique_ptr<BatchExportSheet> sheet;

    Sheet()
    {
        // A run can go ahead by default; a test that wants a cancelled panel resets this.
        nextFolder = output.path();
        BatchExportSheet::Options options;
        options.panels.chooseImages = [this](QWidget*) { return nextImages; };
        options.panels.chooseFolder = [this](QWidget*) { return nextFolder; };
        options.process = [this](const QString& source, const QString& folder, const BatchOptions& o,
                                 std::stop_token stop) {
            {
                // The lock covers only the note and is released before processing, so an item held
                // in a hook does not keep the mutex.
                std::lock_guard lock(seenMutex);
                seenOptions.push_back(o);
            }
            return processBatchItem(source, folder, o, stop, hooks);
        };
        sheet = std::make_unique<BatchExportSheet>(model.get(), nullptr, options);
        // Children of a hidden window report isVisible() as false, so the visibility checks need
        // the sheet on screen.
        sheet->show();
    }
    // Closing the sheet cancels a run still going on. The wait then lets the worker finish before
    // the hooks, options and model it uses are destroyed.
    ~Sheet()
    {
        if (sheet)
            sheet->reject();
        waitUntil([&] { return !sheet || !sheet->running(); });
    }
    // Plays a user who picks these files. The answer is set first because the click asks the panel
    // at once.
    void add(const QStringList& paths)
    {
        nextImages = paths;
        child(*sheet, "addImages")->click();
    }
    // Starts a run and waits for its end. A failed ASSERT leaves only this function, so after a
    // time-out the calling test goes on with the failure recorded.
    void run()
    {
        child(*sheet, "start")->click();
        ASSERT_TRUE(waitUntil([&] { return !sheet->running(); }));
    }
};

// Has a fresh id at each call, so two of them in one list are distinct. The tests only count them;
// place and category play no part.
RedactionRegion someRegion()
{
    return RedactionRegion{QUuid::createUuid(), QRectF(0.1, 0.1, 0.3, 0.2),
                           RedactionSource::makeAuto(SensitiveCategory::phone, QStringLiteral("x")), true};
}

} // namespace

TEST(BatchExportSheet, SnapshotTakesTheEditorsSettingsAndTheSheetsChoices)
{
    auto model = makeModel();
    WatermarkConfig editorWatermark = defaultWatermarkConfig;
    editorWatermark.text = QStringLiteral("仅供测试");
    // Off in the editor, while some cases below ask for a watermark: the sheet's choice has to win
    // for the switch, though the text still comes from the editor.
    editorWatermark.isEnabled = false;
    model->setWatermark(editorWatermark);
    model->setSelectedStyle(RedactionStyle::pixelate);
    model->setCustomKeywords({QStringLiteral("甲"), QStringLiteral("乙")});
    model->setJpegQuality(0.6);
    model->setLimitExportSize(true); // the editor's own export settings play no part
    model->setExportFormatChoice(ExportFormatChoice::jpeg);

    struct Case {
        int format;
        bool watermark;
        std::optional<double> quality;
        std::optional<qint64> budget;
    };
    // Index 0 carries neither quality nor budget, 1 only the editor's quality of 0.6, and 2 to 4
    // add a budget in bytes: 200 × 1024 = 204800, 500 × 1024 = 512000 and 1024 × 1024 = 1048576.
    const Case cases[] = {
        {0, true, {}, {}},           {1, false, 0.6, {}},        {2, true, 0.6, 204800},
        {3, false, 0.6, 512000},     {4, true, 0.6, 1048576},
    };
    const CategorySet categories{SensitiveCategory::phone, SensitiveCategory::face};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const BatchOptions o = batchOptionsFor(*model, false, c.watermark, categories, c.format);
        EXPECT_FALSE(o.detect);
        EXPECT_EQ(o.watermark.isEnabled, c.watermark);
        EXPECT_EQ(o.watermark.text, editorWatermark.text);
        EXPECT_EQ(o.style, RedactionStyle::pixelate);
        EXPECT_EQ(o.categories, categories);
        EXPECT_EQ(o.customKeywords, model->customKeywords());
        EXPECT_EQ(o.jpegQuality, c.quality);
        EXPECT_EQ(o.targetBytes, c.budget);
    }
}

TEST(BatchExportSheet, AddingAndRemovingFiles)
{
    Sheet s;
    BatchExportSheet& sheet = *s.sheet;
    EXPECT_FALSE(child(sheet, "start")->isEnabled());
    const QString a = writeImage(s.sources, QStringLiteral("a.png"), QSize(400, 250));
    const QString bad = s.sources.file(QStringLiteral("bad.png"));
    pardella::testing::writeFile(bad, "not an image");

    // Three paths give two rows: the unreadable file is left out with a message, while the same
    // path given twice is kept twice.
    s.add({a, bad, a});
    EXPECT_EQ(sheet.items().size(), 2u);
    EXPECT_EQ(rowTexts(sheet, "name"), (QStringList{QStringLiteral("a.png"), QStringLiteral("a.png")}));
    EXPECT_EQ(rowTexts(sheet, "size"), (QStringList{QStringLiteral("400 × 250"), QStringLiteral("400 × 250")}));
    EXPECT_EQ(rowTexts(sheet, "status"), (QStringList{QStringLiteral("等待处理"), QStringLiteral("等待处理")}));
    EXPECT_EQ(sheet.errorMessage(), QStringLiteral("无法读取图片：bad.png"));
    EXPECT_EQ(child<QLabel>(sheet, "count")->text(), QStringLiteral("2 张"));
    EXPECT_TRUE(child(sheet, "start")->isEnabled());

    s.add({}); // cancelled panel
    EXPECT_EQ(sheet.items().size(), 2u);

    // Both rows show the same name and size, so only the id tells which of them was removed.
    const QUuid second = sheet.items()[1].id;
    auto* list = child<QListWidget>(sheet, "items");
    list->itemWidget(list->item(0))->findChild<QToolButton*>(QStringLiteral("remove"))->click();
    ASSERT_EQ(sheet.items().size(), 1u);
    EXPECT_EQ(sheet.items()[0].id, second);
    // Looked up afresh, since the remaining item has moved to index 0.
    list->itemWidget(list->item(0))->findChild<QToolButton*>(QStringLiteral("remove"))->click();
    EXPECT_TRUE(sheet.items().empty());
    EXPECT_FALSE(child(sheet, "start")->isEnabled());
    EXPECT_EQ(sheet.errorMessage(), QStringLiteral("无法读取图片：bad.png")); // stays while the sheet is open
}

TEST(BatchExportSheet, FileNamesKeywordsAndMessagesShowLiterally)
{
    Sheet s;
    BatchExportSheet& sheet = *s.sheet;
    // Text that a label with automatic format detection would take for rich text, swallowing the
    // tags. A file name cannot hold a slash, so its tags stay unclosed; the keyword below has a
    // complete pair.
    const QString marked = writeImage(s.sources, QStringLiteral("<b>bold<i>x.png"), QSize(40, 30));
    const QString bad = s.sources.file(QStringLiteral("<u>bad.png"));
    pardella::testing::writeFile(bad, "not an image");
    s.model->setCustomKeywords({QStringLiteral("<b>kw</b>")});
    s.add({marked, bad});
    ASSERT_EQ(sheet.items().size(), 1u);

    auto* list = child<QListWidget>(sheet, "items");
    QWidget* row = list->itemWidget(list->item(0));
    const struct {
        QLabel* label;
        const char* shows;
    } cases[] = {
        {row->findChild<QLabel*>(QStringLiteral("name")), "<b>bold<i>x.png"},
        {row->findChild<QLabel*>(QStringLiteral("status")), "等待处理"},
        {child<QLabel>(sheet, "keywords"), "自定义敏感词: <b>kw</b>"},
        {child<QLabel>(sheet, "errorMessage"), "无法读取图片：<u>bad.png"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.label, nullptr) << c.shows;
        EXPECT_EQ(c.label->text(), QString::fromUtf8(c.shows));
        // text() returns the raw string even when the label renders it as rich text, so the
        // comparison above would pass without this one.
        EXPECT_EQ(c.label->textFormat(), Qt::PlainText) << c.shows;
    }
}

TEST(BatchExportSheet, RunsWriteProtectedFilesAndRowsShowTheirOutcome)
{
    Sheet s;
    BatchExportSheet& sheet = *s.sheet;
    // Fakes two finds for each image, so the count in the rows is known and does not depend on
    // real detection.
    s.hooks.detectRegions = [](const QImage&, const DetectionOptions&) {
        return std::vector<RedactionRegion>{someRegion(), someRegion()};
    };
    const QString a = writeImage(s.sources, QStringLiteral("a.png"), QSize(64, 40));
    const QString gone = writeImage(s.sources, QStringLiteral("gone.png"), QSize(20, 20));
    s.add({a, a, gone});
    // Deleted only after it was added: the sheet has accepted the row, and the failure comes up in
    // the run.
    QFile::remove(gone);

    s.nextFolder.reset(); // cancelled folder panel: nothing happens
    child(sheet, "start")->click();
    EXPECT_FALSE(sheet.running());
    EXPECT_TRUE(folderEntries(s.output.path()).isEmpty());
    s.nextFolder = s.output.path();

    child(sheet, "start")->click();
    EXPECT_TRUE(sheet.running());
    EXPECT_TRUE(child<QProgressBar>(sheet, "progress")->isVisible());
    EXPECT_TRUE(child(sheet, "cancelRun")->isVisible());
    EXPECT_FALSE(child(sheet, "start")->isVisible());
    auto* list = child<QListWidget>(sheet, "items");
    // While a run is on, no row offers a remove button, so the user cannot take an item away from
    // under the worker.
    for (int i = 0; i < list->count(); ++i)
        EXPECT_FALSE(list->itemWidget(list->item(i))->findChild<QToolButton*>(QStringLiteral("remove")));
    ASSERT_TRUE(waitUntil([&] { return !sheet.running(); }));

    QStringList statuses = rowTexts(sheet, "status");
    ASSERT_EQ(statuses.size(), 3);
    EXPECT_EQ(statuses[0], QStringLiteral("已完成 · 2 处"));
    EXPECT_EQ(statuses[1], QStringLiteral("已完成 · 2 处"));
    EXPECT_TRUE(statuses[2].startsWith(QStringLiteral("失败："))) << statuses[2].toStdString();
    // Both finished items come from one source, so the second output gets a number instead of
    // replacing the first. The numbered name is listed first because "-" sorts before ".". The
    // failed item leaves no file.
    EXPECT_EQ(folderEntries(s.output.path()),
              (QStringList{QStringLiteral("a-已保护-2.png"), QStringLiteral("a-已保护.png")}));
    EXPECT_TRUE(child(sheet, "start")->isVisible());
    EXPECT_FALSE(child<QProgressBar>(sheet, "progress")->isVisible());

    // A second run, detection off and JPEG at the quality the editor had when it started.
    s.model->setJpegQuality(0.5);
    // The box starts checked, so one click turns detection off; the hook's two regions then no
    // longer appear in the rows.
    child<QCheckBox>(sheet, "detect")->click();
    child<QComboBox>(sheet, "format")->setCurrentIndex(1);
    // Drops the notes of the first run, so that the count below covers the second alone.
    s.seenOptions.clear();
    child(sheet, "start")->click();
    s.model->setJpegQuality(0.9); // too late for this run
    ASSERT_TRUE(waitUntil([&] { return !sheet.running(); }));
    statuses = rowTexts(sheet, "status");
    EXPECT_EQ(statuses[0], QStringLiteral("已完成 · 未检出敏感项"));
    EXPECT_EQ(statuses[1], QStringLiteral("已完成 · 未检出敏感项"));
    EXPECT_TRUE(folderEntries(s.output.path()).contains(QStringLiteral("a-已保护.jpg")));
    EXPECT_TRUE(folderEntries(s.output.path()).contains(QStringLiteral("a-已保护-2.jpg")));
    // All three rows take part again, the two finished ones and the failed one.
    ASSERT_EQ(s.seenOptions.size(), 3u);
    for (const BatchOptions& o : s.seenOptions) {
        EXPECT_FALSE(o.detect);
        EXPECT_EQ(o.jpegQuality, 0.5);
    }
}

TEST(BatchExportSheet, CancelStopsAfterTheFileInWork)
{
    enum class Stop { cancelButton, closeSheet };
    struct Case {
        const char* name;
        bool pastLastCheckpoint; // the first file is writing when the user cancels
        Stop how;
        QString firstStatus;
        QStringList outputs;
    };
    // Once writing has begun a cancel comes too late for the first file: it is finished and
    // reported as done. During detection the cancel still takes effect, so that file is dropped
    // and the folder stays empty, whether the user pressed the button or closed the sheet.
    const Case cases[] = {
        {"cancel while writing", true, Stop::cancelButton, QStringLiteral("已完成 · 未检出敏感项"),
         {QStringLiteral("a-已保护.png")}},
        {"cancel while detecting", false, Stop::cancelButton, QStringLiteral("已取消"), {}},
        {"close while detecting", false, Stop::closeSheet, QStringLiteral("已取消"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s;
        BatchExportSheet& sheet = *s.sheet;
        // Handshake with the worker: inWork tells the test that the first file has reached the
        // hook, and release lets the worker go on.
        std::atomic<bool> inWork{false};
        std::atomic<bool> release{false};
        auto holdOnce = [&] {
            // exchange returns the former value: the first call gets false and goes on to wait,
            // while later calls get true and pass straight through.
            if (inWork.exchange(true))
                return;
            while (!release)
                QThread::msleep(2);
        };
        // Picks the step at which the first file is held, either just before writing or inside
        // detection.
        if (c.pastLastCheckpoint)
            s.hooks.beforeWriteAttempt = [&](const QString&) { holdOnce(); };
        else
            s.hooks.detectRegions = [&](const QImage&, const DetectionOptions&) {
                holdOnce();
                return std::vector<RedactionRegion>{};
            };
        s.add({writeImage(s.sources, QStringLiteral("a.png"), QSize(32, 32)),
               writeImage(s.sources, QStringLiteral("b.png"), QSize(32, 32)),
               writeImage(s.sources, QStringLiteral("c.png"), QSize(32, 32))});
        child(sheet, "start")->click();
        // The cancel below must not come before the worker has reached the chosen step, or the
        // first file would end differently.
        ASSERT_TRUE(waitUntil([&] { return inWork.load(); }));
        // Makes a fourth row that is not part of the run, to see what a cancel does to it.
        s.add({writeImage(s.sources, QStringLiteral("late.png"), QSize(32, 32))});

        const QString folder = qEnvironmentVariable("PARDELLA_SHEET_SNAPSHOTS");
        // The worker is held at this point, so the picture shows a run under way.
        if (!folder.isEmpty() && c.pastLastCheckpoint)
            sheet.grab().save(folder + QStringLiteral("/batch-export-sheet-running.png"));
        if (c.how == Stop::cancelButton) {
            child(sheet, "cancelRun")->click();
            EXPECT_TRUE(sheet.running()); // until the file in work gives up
            EXPECT_EQ(rowTexts(sheet, "status").mid(1),
                      QStringList(3, QStringLiteral("已取消"))); // waiting rows at once, the late one too
        } else {
            // Closing leaves the object alive in the fixture, so its rows can still be read once
            // the run has ended.
            sheet.reject();
        }
        // Comes only after the cancel, which fixes the order of the two and leaves nothing to
        // timing.
        release = true;
        ASSERT_TRUE(waitUntil([&] { return !sheet.running(); }));
        const QStringList statuses = rowTexts(sheet, "status");
        ASSERT_EQ(statuses.size(), 4);
        EXPECT_EQ(statuses[0], c.firstStatus);
        EXPECT_EQ(statuses.mid(1), QStringList(3, QStringLiteral("已取消")));
        EXPECT_EQ(folderEntries(s.output.path()), c.outputs);
    }
}

TEST(BatchExportSheet, FilesAddedDuringARunWaitWhenItEnds)
{
    Sheet s;
    std::atomic<bool> inWork{false};
    std::atomic<bool> release{false};
    // Holds the worker until release is set. As release then stays true, a further call would not
    // wait.
    s.hooks.beforeWriteAttempt = [&](const QString&) {
        inWork = true;
        while (!release)
            QThread::msleep(2);
    };
    s.add({writeImage(s.sources, QStringLiteral("a.png"), QSize(16, 16))});
    child(*s.sheet, "start")->click();
    ASSERT_TRUE(waitUntil([&] { return inWork.load(); }));
    s.add({writeImage(s.sources, QStringLiteral("late.png"), QSize(16, 16))});
    release = true;
    ASSERT_TRUE(waitUntil([&] { return !s.sheet->running(); }));
    // A run that ends normally leaves the late row waiting, unlike a cancel, which marks it as
    // cancelled too.
    EXPECT_EQ(rowTexts(*s.sheet, "status"),
              (QStringList{QStringLiteral("已完成 · 未检出敏感项"), QStringLiteral("等待处理")}));
}

// A drag that proposes to move the files (Shift held in a file manager) is taken as a copy,
// so the source keeps its originals; a source that only moves is refused.
TEST(BatchExportSheet, DropsAreCopiesNeverMoves)
{
    Sheet s;
    // In a Qt scroll area the viewport is the widget that receives drag and drop events, not the
    // list itself.
    QWidget* list = child<QListWidget>(*s.sheet, "items")->viewport();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(writeImage(s.sources, QStringLiteral("x.png"), QSize(30, 20)))});
    const DragOutcome moveOnly = dragOnto(list, &mime, Qt::MoveAction);
    EXPECT_FALSE(moveOnly.dropped);
    EXPECT_TRUE(s.sheet->items().empty());

    // Shift proposes a move although the source also allows a copy. The answer has to be a copy,
    // since a source told that its files were moved may delete them.
    const DragOutcome shifted = dragOnto(list, &mime, Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier);
    EXPECT_TRUE(shifted.dropped);
    EXPECT_EQ(shifted.action, Qt::CopyAction);
    EXPECT_EQ(s.sheet->items().size(), 1u);
}

TEST(BatchExportSheet, DroppedFilesAndImageData)
{
    Sheet s;
    BatchExportSheet& sheet = *s.sheet;
    QWidget* list = child<QListWidget>(sheet, "items")->viewport();

    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(writeImage(s.sources, QStringLiteral("x.png"), QSize(30, 20)))});
        drop(list, &mime);
    }
    ASSERT_EQ(sheet.items().size(), 1u);
    EXPECT_FALSE(sheet.errorMessage());
    {
        QMimeData mime;
        // A web address is no local file: it adds no row and sets a message of its own, different
        // from that of an unreadable file.
        mime.setUrls({QUrl(QStringLiteral("https://example.com/y.png"))});
        drop(list, &mime);
    }
    EXPECT_EQ(sheet.items().size(), 1u);
    EXPECT_EQ(sheet.errorMessage(), QStringLiteral("无法读取拖入的图片"));

    // Image data from another application: stored unchanged, owner only, under a fresh name.
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        pardella::testing::gradientImage(50, 40).save(&buffer, "JPEG");
    }
    {
        QMimeData mime;
        // Bytes with a type and no file behind them, so the sheet has to store them itself before
        // it can list a path.
        mime.setData(QStringLiteral("image/jpeg"), jpeg);
        drop(list, &mime);
    }
    ASSERT_EQ(sheet.items().size(), 2u);
    const QString stored = sheet.items()[1].path;
    const QFileInfo info(stored);
    // The stored name ends in .png even for JPEG bytes, so the suffix says nothing about the
    // content. The size column still shows 50 × 40, read from the data.
    EXPECT_TRUE(info.fileName().endsWith(QStringLiteral(".png")));
    // fromString gives a null id for text that is not a UUID, so this shows that the base name is
    // one.
    EXPECT_FALSE(QUuid::fromString(info.completeBaseName()).isNull());
    // Compares byte for byte: decoding and encoding the image again would not pass.
    EXPECT_EQ(pardella::testing::readFile(stored), jpeg);
    struct stat fileStat {}, folderStat {};
    ASSERT_EQ(::stat(QFile::encodeName(stored).constData(), &fileStat), 0);
    ASSERT_EQ(::stat(QFile::encodeName(info.path()).constData(), &folderStat), 0);
    // The low nine bits of st_mode are the permissions. 0600 lets only the owner read and write
    // the file, and 0700 lets only the owner list or enter its folder.
    EXPECT_EQ(fileStat.st_mode & 0777, 0600u);
    EXPECT_EQ(folderStat.st_mode & 0777, 0700u);
    EXPECT_EQ(rowTexts(sheet, "name")[1], info.fileName());
    EXPECT_EQ(rowTexts(sheet, "size")[1], QStringLiteral("50 × 40"));

    {
        QMimeData mime;
        // Claims to be a PNG but cannot be decoded, so it is refused with a message and the two
        // earlier rows stay.
        mime.setData(QStringLiteral("image/png"), "no image");
        drop(list, &mime);
    }
    EXPECT_EQ(sheet.items().size(), 2u);
    EXPECT_TRUE(sheet.errorMessage()->startsWith(QStringLiteral("无法读取图片：")));

    s.run();
    EXPECT_TRUE(folderEntries(s.output.path()).contains(info.completeBaseName() + QStringLiteral("-已保护.png")));
    EXPECT_TRUE(QFileInfo::exists(stored)); // left in place
    // A run does not delete the stored image, so the test clears its folder itself.
    QDir(info.path()).removeRecursively();
}

TEST(BatchExportSheet, DetectionChoicesAndCaption)
{
    Sheet s;
    BatchExportSheet& sheet = *s.sheet;
    EXPECT_EQ(sheet.categories(), defaultEnabledCategories());
    auto* face = child<QCheckBox>(sheet, "category.face");
    auto* phone = child<QCheckBox>(sheet, "category.phone");
    // One category starts off and the other on, so a click on each covers both switching on and
    // switching off.
    EXPECT_FALSE(face->isChecked());
    EXPECT_TRUE(phone->isChecked());
    face->click();
    phone->click();
    EXPECT_TRUE(sheet.categories().count(SensitiveCategory::face));
    EXPECT_FALSE(sheet.categories().count(SensitiveCategory::phone));

    auto* caption = child<QLabel>(sheet, "keywords");
    EXPECT_EQ(caption->text(), QStringLiteral("自定义敏感词: 无"));
    // The caption follows the model while the sheet is open; nothing has to be reopened or
    // pressed.
    s.model->setCustomKeywords({QStringLiteral("甲"), QStringLiteral("乙")});
    EXPECT_EQ(caption->text(), QStringLiteral("自定义敏感词: 甲, 乙"));

    child<QCheckBox>(sheet, "detect")->click();
    EXPECT_FALSE(sheet.detect());
    EXPECT_FALSE(face->isVisible());
    child<QCheckBox>(sheet, "watermark")->click();
    EXPECT_FALSE(sheet.watermarkEnabled());
    // Index 3 is the choice that batchOptionsFor turns into a budget of 512000 bytes, 500 × 1024,
    // matching the label checked below.
    child<QComboBox>(sheet, "format")->setCurrentIndex(3);
    EXPECT_EQ(sheet.format(), 3);
    EXPECT_EQ(child<QComboBox>(sheet, "format")->currentText(), QStringLiteral("≤ 500 KB"));
}

// Paints the sheet with a few rows; with PARDELLA_SHEET_SNAPSHOTS set to a folder it also
// keeps the picture there for a look.
TEST(BatchExportSheet, PaintsWithRows)
{
    Sheet s;
    s.add({writeImage(s.sources, QStringLiteral("IMG_0001.png"), QSize(80, 60)),
           writeImage(s.sources, QStringLiteral("聊天截图.png"), QSize(60, 90))});
    s.run();
    // Added after the run, so the picture holds finished rows as well as a waiting one.
    s.add({writeImage(s.sources, QStringLiteral("scan.final.png"), QSize(40, 40))});
    s.model->setCustomKeywords({QStringLiteral("项目代号")});
    const QImage picture = s.sheet->grab().toImage();
    // grab() returns device pixels, so this figure equals the sheet's width only at a scale factor
    // of 1.
    EXPECT_EQ(picture.width(), 720);

    // Every row draws its name and status; the start button its accent fill.
    auto* list = child<QListWidget>(*s.sheet, "items");
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < list->count(); ++i) {
        QWidget* row = list->itemWidget(list->item(i));
        for (const char* column : {"name", "status"}) {
            const QRect ink = pixelBox(picture, rectIn(row->findChild<QLabel*>(QString::fromLatin1(column)), s.sheet.get()),
                                       darkInk);
            // Loose limits that tell drawn text from an empty label without fixing the exact shape
            // of the font.
            EXPECT_GT(ink.width(), 20) << i << " " << column;
            EXPECT_GT(ink.height(), 5) << i << " " << column;
        }
    }
    QWidget* start = child<QWidget>(*s.sheet, "start");
    // Strong blue with little red picks out the fill; white, with red at 255, does not count.
    // Asking for more than three quarters of the button's width leaves room for its edges: a
    // button 100 wide needs at least 76.
    const QRect accent = pixelBox(picture, rectIn(start, s.sheet.get()),
                                  [](QColor c) { return c.blue() > 200 && c.red() < 80; });
    EXPECT_GT(accent.width(), start->width() * 3 / 4);
    const QString folder = qEnvironmentVariable("PARDELLA_SHEET_SNAPSHOTS");
    if (!folder.isEmpty())
        picture.save(folder + QStringLiteral("/batch-export-sheet.png"));
}
