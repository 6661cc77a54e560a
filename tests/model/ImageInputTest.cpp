// Bringing images in (open, desktop request, paste, dropped data, composed page) and editing
// the region list by hand.
#include "ModelFakes.h"

#include "Fixtures.h"

#include "imaging/FileAccess.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pardella::testing {
namespace {

TEST(Preview, ReducedToTheLimitOnTheLongerSide)
{
    struct Case {
        QSize source;
        QSize preview;
    };
    // The longer side becomes 1600 and the other follows in proportion, rounded: 1000 × 1600 /
    // 1601 = 999.4 gives 999. A side never shrinks to nothing: 1 × 1600 / 5000 = 0.32 is kept at
    // 1.
    for (Case c : {Case{{4000, 3000}, {1600, 1200}}, Case{{1000, 1601}, {999, 1600}}, Case{{1600, 900}, {1600, 900}},
                   Case{{1, 5000}, {1, 1600}}, Case{{3201, 10}, {1600, 5}},
                   // Exact halves round up: 2175 * 1600 / 3712 = 937.5.
                   Case{{3712, 2175}, {1600, 938}}, Case{{145, 3712}, {63, 1600}}}) {
        QImage source(c.source, canonicalFormat);
        source.fill(Qt::gray);
        const QImage preview = downscaledImage(source, previewPixelLimit);
        EXPECT_EQ(preview.size(), c.preview) << c.source.width() << "x" << c.source.height();
        EXPECT_EQ(preview.format(), canonicalFormat);
        if (c.source == c.preview) {
            // Equal cache keys mean that both images share the same pixel data, so no copy was
            // made for an image within the limit.
            EXPECT_EQ(preview.cacheKey(), source.cacheKey()) << "small images are their own preview";
        }
    }
}

// Every way in ends with the same reset: new image and preview, no regions, no detection state.
TEST_F(ModelTest, EveryInputGivesAPreviewAndResetsDetection)
{
    TempDir dir;
    const QByteArray big = pngBytes(solidImage(2400, 1200));
    const QString file = dir.file(QStringLiteral("photo.png"));
    ASSERT_TRUE(writeFile(file, big));

    // The lambdas reach the model and the fakes through the fixture, so each one acts on the model
    // that makeModel() has just created in the loop and not on an earlier one.
    const std::vector<std::pair<const char*, std::function<void()>>> inputs = {
        {"open dialog", [&] { desktop->openAnswer = file; model->openImage(); }},
        {"desktop request", [&] { model->handleOpenURL(QUrl::fromLocalFile(file)); }},
        {"paste", [&] { desktop->clipboard[pngClipboardType] = big; model->pasteImage(); }},
        {"dropped data", [&] { model->loadImageData(big); }},
        {"composed page", [&] { model->loadComposedSheet(solidImage(2400, 1200)); }},
    };
    for (const auto& [name, input] : inputs) {
        makeModel();
        desktop->clipboard.clear();
        // Gives the first image a report with three GPS tags. It is set back to empty before the
        // input runs, so a count of 0 afterwards shows that the report was replaced.
        imaging->nextReport.gpsTagCount = 3;
        loadSettled(100, 100);
        model->addManualRegion(QRectF(0.1, 0.1, 0.3, 0.3));
        detectSettled({FakeRecognizer::autoRegion(SensitiveCategory::phone, QRectF(0.5, 0.5, 0.2, 0.1))});
        // Deleting the detected region, which is last in the list, records a removed key. Without
        // it the later check for empty removed keys would prove nothing.
        model->removeRegion(model->regions().back().id);
        model->setSelectedStyle(RedactionStyle::pixelate);
        model->runDetection(); // still running when the next image arrives
        ASSERT_TRUE(model->isDetecting());
        model->setInspectorPage(InspectorPage::watermark);
        imaging->nextReport = {};

        input();
        SCOPED_TRACE(name);
        ASSERT_EQ(model->baseImage().size(), QSize(2400, 1200));
        // 2400 × 1200 scaled by 1600 / 2400 gives 1600 × 800.
        EXPECT_EQ(model->previewBaseImage().size(), QSize(1600, 800));
        EXPECT_EQ(banner(), QStringLiteral("已载入 2400 × 1200 图片。"));
        EXPECT_TRUE(model->regions().empty());
        EXPECT_TRUE(model->manualUndoIDs().isEmpty());
        EXPECT_FALSE(model->canUndoManual());
        EXPECT_FALSE(model->isDetecting());
        EXPECT_EQ(model->detectionSnapshot(), nullptr);
        EXPECT_TRUE(model->detectedStates().empty());
        EXPECT_TRUE(model->removedDetectionKeys().isEmpty());
        EXPECT_EQ(model->metadataReport().gpsTagCount, 0);
        EXPECT_TRUE(model->isRendering());
        // Settings carry over.
        EXPECT_EQ(model->selectedStyle(), RedactionStyle::pixelate);
        EXPECT_EQ(model->inspectorPage(), InspectorPage::watermark);

        // The first run's late result changes nothing, the preview is what gets rendered.
        scheduler->drain();
        // Draining also finishes the detection started on the old image; its result is dropped, so
        // neither regions nor banner change.
        EXPECT_TRUE(model->regions().empty());
        EXPECT_EQ(banner(), QStringLiteral("已载入 2400 × 1200 图片。"));
        EXPECT_EQ(model->renderedImage().size(), QSize(1600, 800));
    }
}

TEST_F(ModelTest, FileOpeningFailuresOnlySetTheBanner)
{
    TempDir dir;
    const QString junk = dir.file(QStringLiteral("junk.png"));
    ASSERT_TRUE(writeFile(junk, "not an image"));
    // This small image must still be there at the end of the test, after every failed or cancelled
    // opening.
    loadSettled(50, 40);

    model->handleOpenURL(QUrl::fromLocalFile(junk));
    EXPECT_EQ(banner(), QStringLiteral("无法打开图片：") + ImageFailure(PardellaImageError::invalidImage).message());
    model->handleOpenURL(QUrl::fromLocalFile(dir.file(QStringLiteral("missing.png"))));
    EXPECT_EQ(banner(), QStringLiteral("无法打开图片：文件不存在。"));

    // Neither a FIFO (whose open() would wait for a writer forever), a device nor a file
    // above the size limit is read at all.
    const QString fifo = dir.file(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.file(QStringLiteral("zero.png"));
    // The link has an ordinary image name but leads to a device that never reaches an end, so the
    // kind of file has to be judged by the link's target.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    const QString huge = dir.file(QStringLiteral("huge.png"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit is enough to be refused, and a sparse file reaches that size
        // without filling the disk.
        ASSERT_TRUE(f.resize(maxImageFileBytes + 1)); // sparse
    }
    for (const auto& [path, expected] : {std::pair{fifo, "不是普通文件"}, std::pair{zero, "不是普通文件"},
                                         std::pair{huge, "图片文件过大"}}) {
        std::atomic<bool> done{false};
        // Opening runs on its own thread so that a blocked open() shows up as a failed check
        // instead of hanging the whole test program.
        std::thread opener([&, path = path] {
            model->handleOpenURL(QUrl::fromLocalFile(path));
            done = true;
        });
        // Waits up to 500 × 10 ms, about five seconds, and leaves early once the opener is done.
        for (int i = 0; i < 500 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Must not be an ASSERT: returning here would destroy a thread that has not been joined,
        // which ends the program.
        EXPECT_TRUE(done) << "opening blocked: " << path.toStdString();
        if (!done) { // let a reader stuck in open() go
            // Opening the write end releases a reader blocked on the FIFO. With O_NONBLOCK the
            // call fails at once when nobody is reading, hence the check of the descriptor.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        // The join comes before the banner is read, because the other thread writes to the same
        // model.
        opener.join();
        EXPECT_TRUE(banner().startsWith(QStringLiteral("无法打开图片：")));
        EXPECT_TRUE(banner().contains(QString::fromUtf8(expected))) << banner().toStdString();
    }

    // Clears the last error, so that an empty banner below shows that cancelling the dialog sets
    // none.
    model->setStatusBanner(std::nullopt);
    desktop->openAnswer.reset(); // cancelled
    model->openImage();
    EXPECT_EQ(desktop->openDialogs, 1);
    EXPECT_FALSE(model->statusBanner());
    EXPECT_EQ(model->baseImage().size(), QSize(50, 40));
}

TEST_F(ModelTest, PasteReadsTypesInOrderThenTheBitmap)
{
    struct Case {
        const char* name;
        std::map<QString, QByteArray> data;
        std::optional<QImage> bitmap;
        QSize loaded;   // empty: nothing loaded
        QString banner; // expected banner
    };
    const QString loaded = QStringLiteral("已载入 %1 × %2 图片。");
    // Every readable entry holds PNG bytes, even under the TIFF and JPEG types, and each has its
    // own size. The loaded size thus tells which entry was taken. In "unreadable data" a good
    // bitmap is present as well, yet it is not used: once data of a known type exists, failing to
    // read it ends the paste.
    const Case cases[] = {
        {"png before tiff",
         {{pngClipboardType, pngBytes(solidImage(11, 12))}, {tiffClipboardType, pngBytes(solidImage(21, 22))}},
         std::nullopt, {11, 12}, loaded.arg(11).arg(12)},
        {"tiff before jpeg",
         {{jpegClipboardType, pngBytes(solidImage(31, 32))}, {tiffClipboardType, pngBytes(solidImage(21, 22))}},
         std::nullopt, {21, 22}, loaded.arg(21).arg(22)},
        {"jpeg", {{jpegClipboardType, pngBytes(solidImage(31, 32))}}, std::nullopt, {31, 32}, loaded.arg(31).arg(32)},
        {"data wins over the bitmap", {{pngClipboardType, pngBytes(solidImage(11, 12))}}, solidImage(5, 5), {11, 12},
         loaded.arg(11).arg(12)},
        {"bitmap only", {}, solidImage(7, 8), {7, 8}, loaded.arg(7).arg(8)},
        {"nothing", {}, std::nullopt, {}, QStringLiteral("剪贴板中没有图片。")},
        {"unreadable data", {{pngClipboardType, QByteArray("garbage")}}, solidImage(5, 5), {},
         QStringLiteral("剪贴板中没有可读取的图片。")},
        {"unreadable bitmap", {}, QImage(), {}, QStringLiteral("剪贴板中没有可读取的图片。")},
    };
    for (const Case& c : cases) {
        makeModel();
        desktop->clipboard = c.data;
        desktop->clipboardBitmap = c.bitmap;
        model->pasteImage();
        // A default QSize is -1 × -1 while a null QImage reports 0 × 0, so the empty case has to
        // be translated before comparing.
        EXPECT_EQ(model->baseImage().size(), c.loaded.isEmpty() ? QSize(0, 0) : c.loaded) << c.name;
        EXPECT_EQ(banner(), c.banner) << c.name;
        if (c.name == std::string_view("bitmap only")) {
            EXPECT_FALSE(model->originalByteCount()) << "a bitmap has no file bytes";
        } else if (!c.loaded.isEmpty()) {
            EXPECT_TRUE(model->originalByteCount());
        }
    }
}

TEST_F(ModelTest, ComposedPageThatCannotBeEncodedKeepsTheImage)
{
    loadSettled(30, 30);
    // A composed page is encoded on its way in, so an encoder error is enough to make loading fail
    // before the current image is replaced.
    imaging->encodeError = PardellaImageError::destinationFailed;
    model->loadComposedSheet(solidImage(60, 60));
    EXPECT_EQ(banner(), QStringLiteral("无法载入拼页：") + ImageFailure(PardellaImageError::destinationFailed).message());
    EXPECT_EQ(model->baseImage().size(), QSize(30, 30));
}

// ---------------------------------------------------------------------------
// Region editing

TEST_F(ModelTest, ManualRegionsNeedFourPixels)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        QSize image; // empty: no image
        QRectF rect;
        bool added;
    };
    // With an image the limit is four pixels a side: 0.002 × 2000 = 4 and 0.004 × 1000 = 4 pass,
    // while 0.0019 × 2000 = 3.8 and 0.0039 × 1000 = 3.9 do not. With no image to measure against,
    // 0.002 of each side is still accepted and 0.0019 is not. NaN and negative sizes are refused.
    const Case cases[] = {
        {{2000, 1000}, {0.1, 0.1, 0.002, 0.004}, true},
        {{2000, 1000}, {0.1, 0.1, 0.0019, 0.1}, false},
        {{2000, 1000}, {0.1, 0.1, 0.1, 0.0039}, false},
        {{}, {0.1, 0.1, 0.002, 0.002}, true},
        {{}, {0.1, 0.1, 0.0019, 0.002}, false},
        {{}, {0.1, 0.1, nan, 0.2}, false},
        {{}, {0.1, 0.1, 0.2, -0.3}, false},
    };
    for (const Case& c : cases) {
        makeModel();
        if (!c.image.isEmpty())
            load(c.image.width(), c.image.height());
        model->addManualRegion(c.rect);
        ASSERT_EQ(model->regions().size(), c.added ? 1u : 0u) << c.rect.width() << "x" << c.rect.height();
        // A refused rectangle must leave no undo entry either, or the next undo would have no
        // region to take away.
        EXPECT_EQ(model->canUndoManual(), c.added);
        if (c.added) {
            EXPECT_TRUE(sameRect(model->regions()[0].normalizedRect, c.rect));
            EXPECT_TRUE(model->regions()[0].source.isManual());
            EXPECT_TRUE(model->regions()[0].isEnabled);
            EXPECT_EQ(model->manualUndoIDs(), QList<QUuid>{model->regions()[0].id});
        }
    }
}

TEST_F(ModelTest, MoveResizeToggleDeleteAndUndo)
{
    loadSettled(200, 100);
    // Each region is 10 × 10 pixels on this image, 0.05 × 200 by 0.1 × 100, and so well above the
    // four-pixel minimum.
    for (int i = 0; i < 3; ++i)
        model->addManualRegion(QRectF(0.1 * i, 0.1, 0.05, 0.1));
    const auto ids = model->manualUndoIDs();
    ASSERT_EQ(ids.size(), 3);

    const double inf = std::numeric_limits<double>::infinity();
    struct Move {
        QRectF given;
        QRectF stored;
    };
    // A moved rectangle is cut to the image by its edges, not shifted back inside: x from -0.1 to
    // 0.2 becomes 0 to 0.2, and a far edge at 1.2 is cut to 1, leaving a width of 0.1. With x at
    // minus infinity the far edge is there too, so nothing is left. The minimum size for new
    // regions does not apply here.
    for (Move mv : {Move{{0.9, 0.2, 0.3, 0.1}, {0.9, 0.2, 0.1, 0.1}}, Move{{-0.1, -0.2, 0.3, 0.4}, {0, 0, 0.2, 0.2}},
                    Move{{1.5, 0.2, 0.3, 0.1}, {}},
                    Move{{std::numeric_limits<double>::quiet_NaN(), 0.2, 0.3, 0.1}, {}},
                    // An edge at infinity is clamped like any far edge; the region keeps its cover.
                    Move{{0.25, 0.5, inf, inf}, {0.25, 0.5, 0.75, 0.5}}, Move{{-inf, 0.2, 0.3, 0.1}, {}}}) {
        model->updateRegionRect(ids[1], mv.given);
        const QRectF got = model->regions()[1].normalizedRect;
        // The stored sizes come from subtracting edges, as in 1 - 0.9, so they can differ from the
        // written values in the last digits.
        EXPECT_NEAR(got.x(), mv.stored.x(), 1e-12);
        EXPECT_NEAR(got.y(), mv.stored.y(), 1e-12);
        EXPECT_NEAR(got.width(), mv.stored.width(), 1e-12);
        EXPECT_NEAR(got.height(), mv.stored.height(), 1e-12);
    }
    ASSERT_EQ(model->regions().size(), 3u) << "empty rectangles stay in the list";

    SignalCounter writes(model.get(), &PardellaViewModel::regionsChanged);
    model->toggleRegion(ids[0]);
    EXPECT_FALSE(model->regions()[0].isEnabled);
    model->toggleRegion(QUuid::createUuid());
    model->updateRegionRect(QUuid::createUuid(), QRectF(0, 0, 1, 1));
    EXPECT_EQ(writes.count(), 1) << "unknown ids write nothing";

    model->setAllRegionsEnabled(false);
    // One write came from the toggle and three from this call, which also writes the region that
    // was already off.
    EXPECT_EQ(writes.count(), 4) << "one write per region";
    for (const auto& r : model->regions())
        EXPECT_FALSE(r.isEnabled);

    // Undo after deleting the newest region takes the one drawn before it.
    model->removeRegion(ids[2]);
    EXPECT_EQ(model->manualUndoIDs(), (QList<QUuid>{ids[0], ids[1]}));
    model->undoLastManualRegion();
    ASSERT_EQ(model->regions().size(), 1u);
    EXPECT_EQ(model->regions()[0].id, ids[0]);
    EXPECT_TRUE(model->canUndoManual());

    const int before = writes.count();
    model->removeRegion(QUuid::createUuid());
    EXPECT_EQ(writes.count(), before + 1) << "removing an unknown id still writes";
    model->undoLastManualRegion();
    EXPECT_TRUE(model->regions().empty());
    EXPECT_FALSE(model->canUndoManual());
    model->undoLastManualRegion();
    // One write came from removing the unknown id and one from the undo that took the last region;
    // the second undo found nothing.
    EXPECT_EQ(writes.count(), before + 2) << "nothing to undo: no write";
}

TEST_F(ModelTest, OperationsAcceptValuesThatLiveInTheModel)
{
    // Each argument refers into the very state the operation replaces.
    loadSettled();
    detectSettled({FakeRecognizer::autoRegion(SensitiveCategory::phone, QRectF(0.5, 0.5, 0.2, 0.1))});
    // Each region sits 0.1 below the last one, at y 0.6, 0.7 and 0.8, so all of them stay inside
    // the image.
    for (int i = 0; i < 3; ++i)
        model->addManualRegion(model->regions().back().normalizedRect.translated(0, 0.1));
    ASSERT_EQ(model->regions().size(), 4u);

    // The id and the rectangle may both be references into the list being replaced. The operation
    // has to finish with them, or copy them, before the old list goes away. The regions have
    // different tops, so a wrong value would show.
    model->updateRegionRect(model->regions()[1].id, model->regions()[2].normalizedRect);
    EXPECT_NEAR(model->regions()[1].normalizedRect.top(), model->regions()[2].normalizedRect.top(), 1e-12);
    EXPECT_NEAR(model->regions()[1].normalizedRect.height(), model->regions()[2].normalizedRect.height(), 1e-12);
    model->toggleRegion(model->regions()[3].id);
    EXPECT_FALSE(model->regions()[3].isEnabled);

    // These ids are copied before anything is removed, since they are compared after their regions
    // are gone.
    const QUuid phone = model->regions()[0].id, manual = model->regions()[2].id;
    model->removeRegion(model->regions()[0].id);
    EXPECT_EQ(model->removedDetectionKeys().size(), 1);
    // The first removal moved everything up by one, so index 1 now holds the region that was at
    // index 2, the one saved as manual.
    model->removeRegion(model->regions()[1].id);
    for (const auto& r : model->regions())
        EXPECT_TRUE(r.id != phone && r.id != manual);
    EXPECT_FALSE(model->manualUndoIDs().contains(manual));
    // Three regions were drawn by hand and one of them was removed; deleting the detected region
    // does not touch the undo list.
    EXPECT_EQ(model->manualUndoIDs().size(), 2);

    // The model's own image is passed in as the new page, so it must stay valid while the old
    // state is being reset.
    model->loadComposedSheet(model->baseImage());
    EXPECT_TRUE(model->regions().empty());
}

TEST_F(ModelTest, RemovingAllManualRegionsKeepsDetectedOnes)
{
    loadSettled();
    model->addManualRegion(QRectF(0.1, 0.1, 0.1, 0.1));
    detectSettled({FakeRecognizer::autoRegion(SensitiveCategory::phone, QRectF(0.5, 0.5, 0.2, 0.1)),
                   FakeRecognizer::autoRegion(SensitiveCategory::email, QRectF(0.5, 0.7, 0.2, 0.1))});
    model->addManualRegion(QRectF(0.3, 0.1, 0.1, 0.1));
    ASSERT_EQ(model->regions().size(), 4u);
    // The run put the first manual region ahead of the detected ones and the second was added at
    // the end, so the detected pair sits at 1 and 2 with a manual region on either side.
    const QUuid phone = model->regions()[1].id, email = model->regions()[2].id;

    model->removeAllManualRegions();
    ASSERT_EQ(model->regions().size(), 2u);
    EXPECT_EQ(model->regions()[0].id, phone);
    EXPECT_EQ(model->regions()[1].id, email);
    EXPECT_TRUE(model->manualUndoIDs().isEmpty());
    EXPECT_FALSE(model->canUndoManual());
    // Removing manual regions must not count as deleting detections, or later re-applications
    // could leave out detected regions.
    EXPECT_TRUE(model->removedDetectionKeys().isEmpty());
}

TEST_F(ModelTest, StyleAndWatermarkShortcutsRender)
{
    loadSettled();
    model->selectStyle(RedactionStyle::smartSolidFill);
    EXPECT_EQ(model->selectedStyle(), RedactionStyle::smartSolidFill);
    EXPECT_TRUE(model->renderPending());
    // Finishes the render caused by the style, so that the pending render checked at the end comes
    // from the watermark.
    scheduler->drain();

    // One call does three things: it switches the watermark on with the default text, shows its
    // page and asks for a new render.
    model->enableWatermark();
    EXPECT_TRUE(model->watermark().isEnabled);
    EXPECT_EQ(model->watermark().text, defaultWatermarkConfig.text);
    EXPECT_EQ(model->inspectorPage(), InspectorPage::watermark);
    EXPECT_TRUE(model->renderPending());
}

} // namespace
} // namespace pardella::testing
