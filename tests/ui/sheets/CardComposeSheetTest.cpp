/*
 * Drives a CardComposeSheet as a user would, by clicking its named buttons and dropping data on
 * it, and checks the slot images, rotations, preview, message and the model's base image. `Sheet`
 * builds the sheet on a model and hands it substitutes for the file panel, the clipboard and the
 * compose call, so a test sets `nextChoice`, `clipboard` or a flag before the click that uses it.
 * Choosing, pasting and dropping are checked right after the call, while previews and final pages
 * arrive through the event loop and need waitUntil. The last test goes through the functions that
 * present the sheets instead.
 */
#include "ui/sheets/CardComposeSheet.h"
#include "ui/sheets/Sheets.h"

#include "model/PardellaViewModel.h"

#include "Fixtures.h"
#include "SheetTestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <map>

using namespace pardella;
using pardella::testing::TempDir;
using pardella::testing::DragOutcome;
using pardella::testing::dragOnto;
using pardella::testing::colourful;
using pardella::testing::drop;
using pardella::testing::makeModel;
using pardella::testing::pixelBox;
using pardella::testing::rectIn;
using pardella::testing::waitUntil;

namespace {

// Image files of distinct sizes, so that a slot tells which file it holds.
struct CardFiles {
    TempDir dir;
    std::map<QString, QString> paths;
    CardFiles()
    {
        const std::map<QString, QSize> sizes = {{QStringLiteral("a"), QSize(400, 250)},
                                                {QStringLiteral("b"), QSize(300, 200)},
                                                {QStringLiteral("c"), QSize(200, 120)}};
        for (const auto& [name, size] : sizes) {
            paths[name] = dir.file(name + QStringLiteral(".png"));
            pardella::testing::gradientImage(size.width(), size.height()).save(paths[name], "PNG");
        }
        // Named like a PNG but holding text, so the file exists and opens and the failure comes
        // from decoding it.
        paths[QStringLiteral("bad")] = dir.file(QStringLiteral("bad.png"));
        pardella::testing::writeFile(paths[QStringLiteral("bad")], "not an image");
    }
    // Maps short names to paths in the order given, which matters because the sheet assigns front
    // and back by order. `at` throws for an unknown name, so a typing error stops the test instead
    // of passing an empty path to the sheet.
    QStringList list(std::initializer_list<const char*> names) const
    {
        QStringList out;
        for (const char* n : names)
            out << paths.at(QString::fromLatin1(n));
        return out;
    }
};

// A null QImage reports 0 × 0, while a default QSize is -1 × -1. Mapping null to QSize() lets the
// case tables write {} for an empty slot.
QSize sizeOf(const QImage& image) { return image.isNull() ? QSize() : image.size(); }

QWidget* slotPanel(CardComposeSheet& sheet, CardSlot slot)
{
    return sheet.findChild<QWidget*>(slot == CardSlot::front ? QStringLiteral("frontSlot")
                                                             : QStringLiteral("backSlot"));
}

// Both slots hold buttons with the same object names, such as "choose" and "rotate", so the search
// starts at the slot's panel. From the sheet it could find the other side's button.
QToolButton* slotButton(CardComposeSheet& sheet, CardSlot slot, const char* name)
{
    return slotPanel(sheet, slot)->findChild<QToolButton*>(QString::fromLatin1(name));
}

// findChild matches the type as well as the name, and gives null when either differs. The layout
// buttons are QToolButtons, so their callers name T.
template <typename T = QPushButton>
T* button(QWidget& root, const char* name)
{
    return root.findChild<T*>(QString::fromLatin1(name));
}

// Builds the data of a drag from a file manager. The caller owns the result and must keep it alive
// until the drop has been delivered.
QMimeData* fileDrag(const QStringList& paths)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    return mime;
}

// One shown sheet with its model and the state its callbacks read. Members are destroyed in
// reverse order, so `sheet` goes first, before the model it points to and the flags its callbacks
// use.
struct Sheet {
    std::unique_ptr<PardellaViewModel> model = makeModel();
    // What the file panel returns at the next click; an empty list stands for a cancelled panel.
    QStringList nextChoice;
    // Without a value the clipboard holds no image.
    std::optional<QImage> clipboard;
    // Counts previews and final pages alike. This and the two flags are atomic so that the compose
    // callback can run on another thread while the test reads or changes them.
    std::atomic<int> compositions{0};
    // While true, a final composition waits in the callback, which lets a test act between its
    // start and its end.
    std::atomic<bool> holdFinal{false};
    std::atomic<bool> failFinal{false};
    std::unique_ptr<CardComposeSheet> sheet;

    Sheet()
    {
        CardComposeSheet::Options options;
        // The callbacks keep `this`, so a Sheet must stay where it was built; its atomic members
        // already rule out copying and moving.
        options.panels.chooseImages = [this](QWidget*) { return nextChoice; };
        options.panels.clipboardImage = [this] { return clipboard; };
        options.compose = [this](const QImage& f, const QImage& b, int fr, int br, IDSheetLayout layout, int max) {
            ++compositions;
            // The width limit tells a final page from a preview. Previews skip this branch, so
            // fillBoth still gets its preview when a flag is set.
            if (max == CardComposeSheet::finalMaxWidth) {
                while (holdFinal)
                    QThread::msleep(2);
                if (failFinal)
                    throw IDSheetFailure(IDSheetError::contextCreationFailed);
            }
            // The real composer does the work, so the page sizes expected in the tests are its own
            // results.
            return composeIDSheet(f, b, fr, br, layout, max);
        };
        sheet = std::make_unique<CardComposeSheet>(model.get(), nullptr, options);
        // isVisible is true for a child widget only when its window is shown, and the tests ask it
        // of the placeholder and the error message.
        sheet->show();
    }
    // Lets a waiting composition go on even when a failed ASSERT has left the test before its own
    // release. This body runs before the members are destroyed.
    ~Sheet() { holdFinal = false; }
    // Puts file a on both sides and waits for the first preview. Equal sides make the page sizes
    // easy to work out, but a swap then shows only in the rotations.
    void fillBoth(const CardFiles& files)
    {
        nextChoice = files.list({"a", "a"});
        button(*sheet, "chooseCardPair")->click();
        ASSERT_TRUE(waitUntil([&] { return !sheet->preview().isNull(); }));
    }
};

} // namespace

// One chosen file goes to the slot whose button was clicked; two or more refill both slots from
// the front, whichever button was used, and the third is ignored. Unreadable files are left out
// before the sides are assigned: bad and b put b (300 × 200) in the front and leave the back
// empty, without a message. The message appears in the case where the sole file is unreadable.
TEST(CardComposeSheet, ChoosingFilesFillsTheSlots)
{
    const CardFiles files;
    struct Case {
        const char* name;
        const char* buttonName; // "pair" or a slot button
        // Empty for the pair button, which belongs to neither slot.
        std::optional<CardSlot> slot;
        QStringList chosen;
        QSize front;
        QSize back;
        bool error;
    };
    const Case cases[] = {
        {"pair of three takes the first two", "pair", {}, files.list({"a", "b", "c"}), {400, 250}, {300, 200}, false},
        {"three on the back refill both", "choose", CardSlot::back, files.list({"a", "b", "c"}), {400, 250},
         {300, 200}, false},
        {"one on the back fills only the back", "choose", CardSlot::back, files.list({"b"}), {}, {300, 200}, false},
        {"an unreadable single file", "choose", CardSlot::front, files.list({"bad"}), {}, {}, true},
        {"the readable file of a pair is still used", "pair", {}, files.list({"bad", "b"}), {300, 200}, {}, false},
        {"cancelled panel", "pair", {}, {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sheet for each case, so no image or message is left from the one before.
        Sheet s;
        s.nextChoice = c.chosen;
        if (c.slot)
            slotButton(*s.sheet, *c.slot, c.buttonName)->click();
        else
            button(*s.sheet, "chooseCardPair")->click();
        EXPECT_EQ(sizeOf(s.sheet->image(CardSlot::front)), c.front);
        EXPECT_EQ(sizeOf(s.sheet->image(CardSlot::back)), c.back);
        EXPECT_EQ(s.sheet->errorMessage().has_value(), c.error);
        if (c.error) {
            EXPECT_TRUE(s.sheet->errorMessage()->startsWith(QStringLiteral("无法读取图片：")));
            EXPECT_TRUE(s.sheet->findChild<QWidget*>(QStringLiteral("errorMessage"))->isVisible());
        }
    }
}

// Follows one sheet through a layout change, a turn, a swap and the turns back. The compact sizes
// can be worked out by hand: two sides 400 wide and 250 high give 400 + 96 = 496 across and 250 +
// 250 + 144 = 644 down.
TEST(CardComposeSheet, LayoutRotationAndSwapRecomposeThePreview)
{
    const CardFiles files;
    Sheet s;
    s.fillBoth(files); // two 400 × 250 sides
    CardComposeSheet& sheet = *s.sheet;
    EXPECT_EQ(sheet.preview().size(), QSize(1654, 2339));
    EXPECT_FALSE(sheet.findChild<QWidget*>(QStringLiteral("previewPlaceholder"))->isVisible());
    EXPECT_TRUE(button(sheet, "composeAndLoad")->isEnabled());

    button<QToolButton>(sheet, "layout.compactVertical")->click();
    EXPECT_EQ(sheet.sheetLayout(), IDSheetLayout::compactVertical);
    EXPECT_TRUE(sheet.preview().isNull()); // dropped at once
    EXPECT_FALSE(button(sheet, "composeAndLoad")->isEnabled());
    // This wait has a meaning only because the change dropped the old preview; if that one had
    // stayed, the wait would end at once and the size check would see the former layout.
    ASSERT_TRUE(waitUntil([&] { return !sheet.preview().isNull(); }));
    EXPECT_EQ(sheet.preview().size(), QSize(496, 644));

    // The thumbnail and the preview show the front turned.
    slotButton(sheet, CardSlot::front, "rotate")->click();
    EXPECT_EQ(sheet.rotation(CardSlot::front), 90);
    // The turned front is 250 × 400, and scaled by 0.9 it becomes 225 × 360.
    EXPECT_EQ(sheet.thumbnail(CardSlot::front).size(), QSize(225, 360));
    ASSERT_TRUE(waitUntil([&] { return !sheet.preview().isNull(); }));
    EXPECT_EQ(sheet.preview().size(), QSize(496, 1034)); // 400 wide: hF 640 + hB 250 + 144

    // A swap carries the rotation along with its image, so the 90 degrees move from front to back.
    button(sheet, "swapSides")->click();
    EXPECT_EQ(sheet.rotation(CardSlot::front), 0);
    EXPECT_EQ(sheet.rotation(CardSlot::back), 90);
    // Three more quarter turns take the back from 90 over 180 and 270 round to 0, which brings
    // back the 644 height.
    for (int turn = 0; turn < 3; ++turn)
        slotButton(sheet, CardSlot::back, "rotate")->click();
    EXPECT_EQ(sheet.rotation(CardSlot::back), 0);
    ASSERT_TRUE(waitUntil([&] { return !sheet.preview().isNull(); }));
    EXPECT_EQ(sheet.preview().size(), QSize(496, 644));
}

// Both clicks happen before the event loop turns again, so the sheet has to merge them into one
// composition. The page size shows which layout won: compactVertical would give 496 × 644.
TEST(CardComposeSheet, AQuickSeriesOfChangesComposesOnceForTheLastLayout)
{
    const CardFiles files;
    Sheet s;
    s.fillBoth(files);
    // The preview made by fillBoth has already been counted.
    s.compositions = 0;
    button<QToolButton>(*s.sheet, "layout.compactVertical")->click();
    button<QToolButton>(*s.sheet, "layout.a4PrintPortrait")->click();
    ASSERT_TRUE(waitUntil([&] { return !s.sheet->preview().isNull(); }));
    // A superfluous composition could still be waiting for its delay when the first preview
    // appears. Sleeping past the delay and then turning the loop lets it start and be counted;
    // without this the count might be read too early.
    QThread::msleep(CardComposeSheet::previewDelayMs + 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.compositions, 1);
    EXPECT_EQ(s.sheet->preview().size(), QSize(1654, 2339));
}

// With one side filled, swapping and clearing are possible but composing is not. Swapping moves
// the single image across and leaves the other slot empty.
TEST(CardComposeSheet, OneSideOnlyShowsThePlaceholderAndCannotCompose)
{
    const CardFiles files;
    Sheet s;
    CardComposeSheet& sheet = *s.sheet;
    EXPECT_FALSE(button(sheet, "swapSides")->isEnabled());
    EXPECT_FALSE(slotButton(sheet, CardSlot::front, "rotate")->isEnabled());
    EXPECT_FALSE(slotButton(sheet, CardSlot::front, "clear")->isEnabled());
    s.nextChoice = files.list({"a"});
    slotButton(sheet, CardSlot::front, "choose")->click();
    EXPECT_TRUE(button(sheet, "swapSides")->isEnabled());
    EXPECT_TRUE(slotButton(sheet, CardSlot::front, "clear")->isEnabled());
    // Nothing is expected to arrive, so there is no condition to wait for. The test lets the
    // preview delay pass and turns the loop, so that a wrongly scheduled preview would have had
    // its chance.
    QThread::msleep(CardComposeSheet::previewDelayMs + 50);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet.preview().isNull());
    EXPECT_FALSE(sheet.previewPending());
    EXPECT_TRUE(sheet.findChild<QWidget*>(QStringLiteral("previewPlaceholder"))->isVisible());
    EXPECT_FALSE(button(sheet, "composeAndLoad")->isEnabled());
    const QString folder = qEnvironmentVariable("PARDELLA_SHEET_SNAPSHOTS");
    if (!folder.isEmpty())
        sheet.grab().save(folder + QStringLiteral("/card-compose-sheet-one-side.png"));

    button(sheet, "swapSides")->click();
    EXPECT_TRUE(sheet.image(CardSlot::front).isNull());
    EXPECT_EQ(sizeOf(sheet.image(CardSlot::back)), QSize(400, 250));
    slotButton(sheet, CardSlot::back, "clear")->click();
    EXPECT_TRUE(sheet.image(CardSlot::back).isNull());
}

TEST(CardComposeSheet, PastePutsTheClipboardImageIntoTheSlot)
{
    Sheet s;
    slotButton(*s.sheet, CardSlot::back, "paste")->click(); // empty clipboard: nothing
    EXPECT_TRUE(s.sheet->image(CardSlot::back).isNull());
    EXPECT_FALSE(s.sheet->errorMessage());
    s.clipboard = pardella::testing::gradientImage(120, 80);
    slotButton(*s.sheet, CardSlot::back, "paste")->click();
    EXPECT_EQ(sizeOf(s.sheet->image(CardSlot::back)), QSize(120, 80));
}

// A click starts the final composition and returns while it is still running; the disabled button
// keeps a second one from starting. Success shows in the model first, then in the sheet, which
// closes as accepted. The fixture still owns the closed sheet, so its result can be read.
TEST(CardComposeSheet, ComposeLoadsThePageIntoTheEditorAndCloses)
{
    const CardFiles files;
    Sheet s;
    s.fillBoth(files);
    button(*s.sheet, "composeAndLoad")->click();
    EXPECT_TRUE(s.sheet->composing());
    EXPECT_FALSE(button(*s.sheet, "composeAndLoad")->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !s.model->baseImage().isNull(); }));
    EXPECT_EQ(s.model->baseImage().size(), QSize(1654, 2339));
    EXPECT_FALSE(s.sheet->isVisible());
    EXPECT_EQ(s.sheet->result(), QDialog::Accepted);
    EXPECT_FALSE(s.sheet->composing());
}

// Once started, the final page reaches the model even if the sheet is cancelled and destroyed, so
// its delivery must not depend on the sheet.
TEST(CardComposeSheet, CancelDuringTheFinalCompositionStillLoadsThePage)
{
    const CardFiles files;
    Sheet s;
    s.fillBoth(files);
    // Set before the click, so the composition cannot finish before the sheet is gone.
    s.holdFinal = true;
    button(*s.sheet, "composeAndLoad")->click();
    button(*s.sheet, "cancel")->click();
    EXPECT_FALSE(s.sheet->isVisible());
    s.sheet.reset(); // the closed sheet may be gone by the time the page is ready
    // Must come before the wait: a composition still held would let waitUntil run into its time
    // limit.
    s.holdFinal = false;
    ASSERT_TRUE(waitUntil([&] { return !s.model->baseImage().isNull(); }));
    EXPECT_EQ(s.model->baseImage().size(), QSize(1654, 2339));
}

// The exception thrown by the compose callback ends as a message in the sheet, a prefix followed
// by the reason. The images stay and the button is enabled again, so the user can retry.
TEST(CardComposeSheet, FailedFinalCompositionKeepsTheSheetOpen)
{
    const CardFiles files;
    Sheet s;
    s.fillBoth(files);
    s.failFinal = true;
    button(*s.sheet, "composeAndLoad")->click();
    // Waits on the sheet and not on the model, whose base image stays null here.
    ASSERT_TRUE(waitUntil([&] { return !s.sheet->composing(); }));
    EXPECT_TRUE(s.sheet->isVisible());
    EXPECT_EQ(s.sheet->errorMessage(), QStringLiteral("拼页失败：无法创建拼页画布。"));
    EXPECT_TRUE(s.model->baseImage().isNull());
    EXPECT_TRUE(button(*s.sheet, "composeAndLoad")->isEnabled());
    EXPECT_EQ(sizeOf(s.sheet->image(CardSlot::front)), QSize(400, 250));
}

// A single file dropped on the sheet goes to the front if that is empty and otherwise to the back;
// dropped on a slot it goes to that slot. Two files refill both sides wherever they land. `drop`
// asserts that the drag is accepted on entering, so the unusable data in the last cases must be
// taken first and answered with a message afterwards.
TEST(CardComposeSheet, DropsFillTheSlots)
{
    const CardFiles files;
    // PNG bytes for the case that drags image data without a file. Their 90 × 60 matches none of
    // the files.
    QByteArray pngBytes;
    {
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        pardella::testing::gradientImage(90, 60).save(&buffer, "PNG");
    }
    enum class Target { sheet, front, back };
    struct Case {
        const char* name;
        bool frontFilled; // with file c (200 × 120) before the drop
        Target target;
        // Builds the data when the case runs; the loop takes ownership of it.
        std::function<QMimeData*()> drag;
        QSize front;
        QSize back;
        // Without a value no message may appear. An unreadable local file and unusable dragged
        // data have different prefixes.
        std::optional<QString> errorPrefix;
    };
    const Case cases[] = {
        {"two files on the sheet, a third ignored", false, Target::sheet,
         [&] { return fileDrag(files.list({"a", "b", "c"})); }, {400, 250}, {300, 200}, {}},
        {"one file on the sheet fills an empty front", false, Target::sheet,
         [&] { return fileDrag(files.list({"b"})); }, {300, 200}, {}, {}},
        {"one file on the sheet replaces the back when the front is filled", true, Target::sheet,
         [&] { return fileDrag(files.list({"b"})); }, {200, 120}, {300, 200}, {}},
        {"one file on the back while the front is empty", false, Target::back,
         [&] { return fileDrag(files.list({"b"})); }, {}, {300, 200}, {}},
        {"two files on one slot refill both", true, Target::back,
         [&] { return fileDrag(files.list({"a", "b"})); }, {400, 250}, {300, 200}, {}},
        {"image data on the front", false, Target::front,
         [&] {
             auto* mime = new QMimeData;
             mime->setData(QStringLiteral("image/png"), pngBytes);
             return mime;
         },
         {90, 60}, {}, {}},
        {"a broken file on a filled slot keeps its image", true, Target::front,
         [&] { return fileDrag(files.list({"bad"})); }, {200, 120}, {}, QStringLiteral("无法读取图片：")},
        {"a link that is no file", true, Target::front,
         [&] {
             auto* mime = new QMimeData;
             mime->setUrls({QUrl(QStringLiteral("https://example.com/a.png"))});
             return mime;
         },
         {200, 120}, {}, QStringLiteral("无法读取拖入的图片")},
        {"data that is no image", false, Target::back,
         [&] {
             auto* mime = new QMimeData;
             mime->setData(QStringLiteral("image/jpeg"), "garbage");
             return mime;
         },
         {}, {}, QStringLiteral("无法读取拖入的图片")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s;
        if (c.frontFilled) {
            s.nextChoice = files.list({"c"});
            slotButton(*s.sheet, CardSlot::front, "choose")->click();
        }
        QWidget* target = c.target == Target::sheet ? static_cast<QWidget*>(s.sheet.get())
                                                    : slotPanel(*s.sheet, c.target == Target::front ? CardSlot::front
                                                                                                  : CardSlot::back);
        std::unique_ptr<QMimeData> mime(c.drag());
        // The events are sent synchronously, so the slots can be checked as soon as this returns.
        drop(target, mime.get());
        EXPECT_EQ(sizeOf(s.sheet->image(CardSlot::front)), c.front);
        EXPECT_EQ(sizeOf(s.sheet->image(CardSlot::back)), c.back);
        EXPECT_EQ(s.sheet->rotation(CardSlot::front), 0);
        if (c.errorPrefix) {
            ASSERT_TRUE(s.sheet->errorMessage());
            EXPECT_TRUE(s.sheet->errorMessage()->startsWith(*c.errorPrefix)) << s.sheet->errorMessage()->toStdString();
        } else {
            EXPECT_FALSE(s.sheet->errorMessage());
        }
    }
}

// Paints the whole sheet; with PARDELLA_SHEET_SNAPSHOTS set to a folder it also keeps the
// picture there for a look.
// A drag that proposes to move the file (Shift held in a file manager) is taken as a copy,
// so the source keeps its original; a source that only moves is refused.
TEST(CardComposeSheet, DropsAreCopiesNeverMoves)
{
    const CardFiles files;
    for (const bool onSlot : {true, false}) {
        Sheet s;
        QWidget* target = onSlot ? slotPanel(*s.sheet, CardSlot::back) : static_cast<QWidget*>(s.sheet.get());
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(files.list({"a"}).front())});
        // The drag is refused on entering, so dragOnto never sends the drop and both slots stay
        // empty for the second drag below.
        const DragOutcome moveOnly = dragOnto(target, &mime, Qt::MoveAction);
        EXPECT_FALSE(moveOnly.dropped);
        EXPECT_TRUE(s.sheet->image(CardSlot::front).isNull() && s.sheet->image(CardSlot::back).isNull());

        const DragOutcome shifted = dragOnto(target, &mime, Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier);
        EXPECT_TRUE(shifted.dropped) << onSlot;
        EXPECT_EQ(shifted.action, Qt::CopyAction) << onSlot;
        // Asks for either side, since the slot drop fills the back and the sheet drop fills the
        // empty front.
        EXPECT_FALSE(s.sheet->image(CardSlot::front).isNull() && s.sheet->image(CardSlot::back).isNull()) << onSlot;
    }
}

TEST(CardComposeSheet, PaintsWithBothSidesAndPreview)
{
    const CardFiles files;
    Sheet s;
    s.nextChoice = files.list({"a", "b"});
    button(*s.sheet, "chooseCardPair")->click();
    slotButton(*s.sheet, CardSlot::back, "rotate")->click();
    ASSERT_TRUE(waitUntil([&] { return !s.sheet->preview().isNull(); }));
    const QImage picture = s.sheet->grab().toImage();
    EXPECT_EQ(picture.width(), 720);
    EXPECT_GT(picture.height(), 416 + 48);

    // Each slot shows its side as it will be placed: the landscape front, the back turned
    // upright by the rotation.
    const QRect front = pixelBox(picture, rectIn(slotPanel(*s.sheet, CardSlot::front), s.sheet.get()), colourful);
    const QRect back = pixelBox(picture, rectIn(slotPanel(*s.sheet, CardSlot::back), s.sheet.get()), colourful);
    // An empty box has no width or height to divide by in the ratios below.
    ASSERT_FALSE(front.isEmpty());
    ASSERT_FALSE(back.isEmpty());
    EXPECT_NEAR(double(front.width()) / front.height(), 400.0 / 250, 0.15);
    // The turned back has a ratio of 300 / 200 = 1.5; unturned it would be about 0.67, far outside
    // the tolerance.
    EXPECT_NEAR(double(back.height()) / back.width(), 300.0 / 200, 0.15);
    // The preview is a white page holding both sides, one above the other, with white
    // between them.
    const QRect preview = rectIn(s.sheet->findChild<QWidget*>(QStringLiteral("previewImage")), s.sheet.get());
    const QRect page = pixelBox(picture, preview, [](QColor c) { return c == Qt::white; });
    ASSERT_GT(page.height(), preview.height() / 2);
    // Walks down the middle column of the page and counts the steps from paper to ink. White, ink,
    // ink, white, ink gives 2; sides that touched would give 1.
    int blocks = 0;
    bool inBlock = false;
    for (int y = page.top(); y <= page.bottom(); ++y) {
        const QColor c = picture.pixelColor(page.center().x(), y);
        // Takes the darkest channel, so a bright but saturated colour counts as ink while white
        // and very light greys count as paper.
        const bool ink = std::min({c.red(), c.green(), c.blue()}) < 215;
        blocks += ink && !inBlock;
        inBlock = ink;
    }
    EXPECT_EQ(blocks, 2);
    const QString folder = qEnvironmentVariable("PARDELLA_SHEET_SNAPSHOTS");
    if (!folder.isEmpty())
        picture.save(folder + QStringLiteral("/card-compose-sheet.png"));
}

TEST(CardComposeSheet, EntryPointsPresentWindowModalSheetsThatDeleteThemselves)
{
    auto model = makeModel();
    QWidget window;
    window.show();
    // Both functions have the same signature, so one loop covers them. The first sheet must be
    // gone before the second round, or findChild could return it again.
    for (auto present : {&showCardComposeSheet, &showBatchExportSheet}) {
        present(model.get(), &window);
        auto* sheet = window.findChild<QDialog*>();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        QPointer<QDialog> guard(sheet);
        sheet->reject();
        // deleteLater only posts an event, and this delivers it without running an event loop. The
        // QPointer turns null once the dialog is destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(guard);
    }
    EXPECT_TRUE(model->baseImage().isNull());
}
