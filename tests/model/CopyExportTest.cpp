// Copying the protected image to the clipboard and exporting it to a file.
#include "ModelFakes.h"

#include "Fixtures.h"

#include "imaging/FileAccess.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pardella::testing {
namespace {

using Priority = Scheduler::Priority;

const QString copied = QStringLiteral("已复制干净图片到剪贴板（已彻底清除原图 GPS/EXIF 元数据）");
const QString detecting = QStringLiteral("正在识别敏感信息，请等待识别完成后再导出。");
const QString targetNotMet = QStringLiteral("无法在目标体积内编码此图片，请提高目标值。");

// The tests step through background work by hand: jobs wait in the fake scheduler until drain or
// runJob, the fake desktop records dialogs and clipboard writes, and the fake imaging counts
// encodes. A state between start and finish, such as isWorkingOnExport, can therefore be checked
// without timing.
class CopyExportTest : public ModelTest {
protected:
    // Sets the path the fake save dialog will answer with and starts the export. It does not drain
    // the scheduler, so when an encode is needed the file is not yet written on return.
    QString exportTo(const QString& name)
    {
        desktop->saveAnswer = dir.file(name);
        model->exportCleanImage();
        return *desktop->saveAnswer;
    }
    TempDir dir;
};

TEST_F(CopyExportTest, RefusedWhileDetectingAndWithoutImage)
{
    model->copyCleanImage();
    EXPECT_EQ(banner(), QStringLiteral("请先打开一张图片。"));
    // Cleared so that the next check cannot pass on the message left by the copy.
    model->setStatusBanner(std::nullopt);
    model->exportCleanImage();
    EXPECT_EQ(banner(), QStringLiteral("请先打开一张图片。"));

    loadSettled();
    // Nothing drains the scheduler after this, so detection is still running for both refusals.
    model->runDetection();
    model->copyCleanImage();
    EXPECT_EQ(banner(), detecting);
    model->setStatusBanner(std::nullopt);
    exportTo(QStringLiteral("out.png"));
    EXPECT_EQ(banner(), detecting);
    EXPECT_TRUE(desktop->saveRequests.empty()) << "no dialog while detecting";
    EXPECT_EQ(desktop->clipboardWrites, 0);
    EXPECT_FALSE(model->isWorkingOnExport());
}

TEST_F(CopyExportTest, ExportWritesExactlyTheCachedBytes)
{
    loadSettled(400, 200);
    // Changing the scale starts a new estimate; once drained, its encoded bytes are kept as the
    // payload that an export may write unchanged. At the small scale 400 x 200 becomes 200 x 100.
    model->setExportScale(ExportScale::small);
    scheduler->drain();
    ASSERT_TRUE(model->cachedExportPayload());
    const QByteArray cached = *model->cachedExportPayload();
    const QString existing = dir.file(QStringLiteral("Pardella-已打码.png"));
    ASSERT_TRUE(writeFile(existing, "old contents"));

    exportTo(QStringLiteral("Pardella-已打码.png"));
    // The queue is empty because the file was written during the call itself, without a background
    // job.
    EXPECT_TRUE(scheduler->jobs.empty()) << "no encoding when the cache is current";
    EXPECT_EQ(readFile(existing), cached);
    EXPECT_EQ(QImage::fromData(cached).size(), QSize(200, 100));
    EXPECT_EQ(banner(), QStringLiteral("已导出无 GPS/EXIF 图片：Pardella-已打码.png"));
    EXPECT_FALSE(model->isWorkingOnExport());
    ASSERT_EQ(desktop->saveRequests.size(), 1u);
    EXPECT_EQ(desktop->saveRequests[0], (std::pair{QStringLiteral("image/png"), QStringLiteral("Pardella-已打码.png")}));

    // Copy still needs a full-size PNG: encoded afresh in the background.
    model->copyCleanImage();
    EXPECT_TRUE(model->isWorkingOnExport());
    EXPECT_EQ(desktop->clipboardWrites, 0);
    scheduler->drain();
    ASSERT_EQ(desktop->clipboard.size(), 1u);
    EXPECT_EQ(QImage::fromData(desktop->clipboard[pngClipboardType]).size(), QSize(400, 200));
    EXPECT_EQ(banner(), copied);
    EXPECT_FALSE(model->isWorkingOnExport());
}

// Which bytes go where, by mode, with and without a current estimate.
TEST_F(CopyExportTest, FormatsTypesAndNames)
{
    // With the size limit on, the output is JPEG whatever format is chosen, for export and
    // clipboard alike. Without it the clipboard gets a full-size PNG, so a cached payload can
    // serve a copy for PNG at original scale but not for JPEG.
    struct Case {
        const char* name;
        bool target;
        ExportFormatChoice choice;
        ExportScale scale;
        bool cached;
        QString saveType;
        QString proposed;
        bool copyFromCache;
        QString clipboardType;
    };
    const QString png = QStringLiteral("image/png"), jpeg = QStringLiteral("image/jpeg");
    const QString pngName = QStringLiteral("Pardella-已打码.png"), jpgName = QStringLiteral("Pardella-已打码.jpg");
    const Case cases[] = {
        {"png cached", false, ExportFormatChoice::png, ExportScale::original, true, png, pngName, true, pngClipboardType},
        {"png fresh", false, ExportFormatChoice::png, ExportScale::original, false, png, pngName, false,
         pngClipboardType},
        {"jpeg cached", false, ExportFormatChoice::jpeg, ExportScale::original, true, jpeg, jpgName, false,
         pngClipboardType},
        {"jpeg fresh", false, ExportFormatChoice::jpeg, ExportScale::medium, false, jpeg, jpgName, false,
         pngClipboardType},
        {"target cached", true, ExportFormatChoice::png, ExportScale::original, true, jpeg, jpgName, true,
         jpegClipboardType},
        {"target fresh", true, ExportFormatChoice::png, ExportScale::small, false, jpeg, jpgName, false,
         jpegClipboardType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeModel();
        desktop->saveRequests.clear();
        loadSettled(400, 200);
        model->setExportFormatChoice(c.choice);
        model->setExportScale(c.scale);
        model->setLimitExportSize(c.target);
        if (c.cached)
            scheduler->drain();
        else
            scheduler->jobs.clear(), scheduler->timers.clear(); // the estimate never finishes
        ASSERT_EQ(bool(model->cachedExportPayload()), c.cached);

        const QString path = exportTo(QStringLiteral("out"));
        ASSERT_EQ(desktop->saveRequests.size(), 1u);
        EXPECT_EQ(desktop->saveRequests[0].first, c.saveType);
        EXPECT_EQ(desktop->saveRequests[0].second, c.proposed);
        // A cached payload is written before the call returns; a fresh one leaves a job pending.
        EXPECT_EQ(model->isWorkingOnExport(), !c.cached);
        scheduler->drain();
        const QByteArray written = readFile(path);
        // The fake's size-limited result is a run of j bytes and no picture, so it is compared as
        // bytes; the other modes are decoded to check the width.
        if (c.target) {
            EXPECT_EQ(written, QByteArray(imaging->targetResultSize, 'j'));
        } else {
            const QImage image = QImage::fromData(written, c.choice == ExportFormatChoice::png ? "PNG" : "JPEG");
            EXPECT_EQ(image.width(), qRound(400 * rawValue(c.scale)));
        }
        EXPECT_EQ(banner(), QStringLiteral("已导出无 GPS/EXIF 图片：out"));
        EXPECT_FALSE(model->isWorkingOnExport());

        // Setting the same scale again has to discard the payload, and clearing the queues keeps a
        // new estimate from filling it before the copy.
        if (!c.cached) // the estimate ran during the export; drop it again
            model->setExportScale(c.scale), scheduler->jobs.clear(), scheduler->timers.clear();
        const int encodesBefore = imaging->encodeCalls + imaging->targetCalls;
        model->copyCleanImage();
        EXPECT_EQ(scheduler->jobs.empty(), c.copyFromCache);
        scheduler->drain();
        if (c.copyFromCache) {
            EXPECT_EQ(imaging->encodeCalls + imaging->targetCalls, encodesBefore);
        }
        ASSERT_EQ(desktop->clipboard.size(), 1u);
        EXPECT_EQ(desktop->clipboard.begin()->first, c.clipboardType);
        if (c.clipboardType == pngClipboardType) {
            EXPECT_EQ(QImage::fromData(desktop->clipboard.begin()->second, "PNG").size(), QSize(400, 200));
        }
        EXPECT_EQ(banner(), copied);
    }
}

TEST_F(CopyExportTest, SizeLimitThatCannotBeMet)
{
    loadSettled();
    model->setTargetKB(30);
    // The 30 KB target means 30 · 1024 = 30720 bytes and the fake returns 31744, so the estimate
    // finishes but is over the limit.
    imaging->targetResultSize = 31 * 1024;
    model->setLimitExportSize(true);
    scheduler->drain();
    ASSERT_EQ(model->exactExportBytes(), 31 * 1024);

    // A cached payload over the budget is refused at once.
    model->copyCleanImage();
    EXPECT_EQ(banner(), QStringLiteral("复制失败：") + targetNotMet);
    const QString path = exportTo(QStringLiteral("limited.jpg"));
    EXPECT_EQ(banner(), QStringLiteral("导出失败：") + targetNotMet);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(scheduler->jobs.empty());
    EXPECT_EQ(desktop->clipboardWrites, 0);

    // Encoded afresh, the encoder's verdict decides.
    model->setEnhanceDocumentText(false);
    scheduler->jobs.clear();
    model->copyCleanImage();
    scheduler->drain();
    EXPECT_EQ(banner(), QStringLiteral("复制失败：") + targetNotMet);
    model->setEnhanceDocumentText(true);
    scheduler->jobs.clear();
    exportTo(QStringLiteral("limited.jpg"));
    scheduler->drain();
    EXPECT_EQ(banner(), QStringLiteral("导出失败：") + targetNotMet);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(desktop->clipboardWrites, 0);
    EXPECT_FALSE(model->isWorkingOnExport());
    EXPECT_EQ(imaging->lastBudget, 30 * 1024);
}

TEST_F(CopyExportTest, BusyUntilTheLastTaskEnds)
{
    loadSettled();
    scheduler->jobs.clear();
    model->setExportFormatChoice(ExportFormatChoice::jpeg); // no cache for copy
    // With the estimate out of the queue, the indexes below refer to the three copy and export
    // tasks alone.
    scheduler->jobs.clear();
    model->copyCleanImage();
    exportTo(QStringLiteral("a.jpg"));
    model->copyCleanImage();
    ASSERT_EQ(scheduler->count(Priority::userInitiated), 3u);
    // The jobs finish out of order: index 1 is the export, and the two copies then run in turn as
    // index 0. The busy state must last until the third, so it cannot be a flag that the first
    // finished task clears.
    scheduler->runJob(1);
    EXPECT_TRUE(model->isWorkingOnExport());
    scheduler->runJob(0);
    EXPECT_TRUE(model->isWorkingOnExport());
    scheduler->runJob(0);
    EXPECT_FALSE(model->isWorkingOnExport());
}

TEST_F(CopyExportTest, CancelledDialogAndFailedWrites)
{
    loadSettled();
    model->setStatusBanner(std::nullopt);
    // An empty answer stands for a cancelled dialog, which is no failure and sets no banner.
    desktop->saveAnswer.reset();
    model->exportCleanImage();
    EXPECT_EQ(desktop->saveRequests.size(), 1u);
    EXPECT_FALSE(model->statusBanner());

    // No folder to write into, cached and fresh.
    for (bool cached : {true, false}) {
        // The first pass uses the payload left by loading; the second drops it, so the write fails
        // after a background encode instead.
        if (!cached)
            model->setExportScale(ExportScale::medium), scheduler->jobs.clear(), scheduler->timers.clear();
        ASSERT_EQ(bool(model->cachedExportPayload()), cached);
        exportTo(QStringLiteral("missing/out.png"));
        scheduler->drain();
        EXPECT_TRUE(banner().startsWith(QStringLiteral("导出失败："))) << cached;
        EXPECT_GT(banner().size(), QStringLiteral("导出失败：").size());
        EXPECT_FALSE(model->isWorkingOnExport());
    }

    // A failed encoding leaves the file it would have replaced alone.
    const QString existing = dir.file(QStringLiteral("keep.png"));
    ASSERT_TRUE(writeFile(existing, "precious"));
    model->setExportScale(ExportScale::small);
    scheduler->jobs.clear();
    scheduler->timers.clear();
    // The render fails before there are bytes to write, so the existing file must keep its
    // contents; it may be replaced after a successful encode, not before.
    imaging->renderError = RedactionRenderError::contextCreationFailed;
    exportTo(QStringLiteral("keep.png"));
    scheduler->drain();
    EXPECT_EQ(banner(),
              QStringLiteral("导出失败：") + RenderFailure(RedactionRenderError::contextCreationFailed).message());
    EXPECT_EQ(readFile(existing), QByteArray("precious"));
    model->copyCleanImage();
    scheduler->drain();
    EXPECT_EQ(banner(),
              QStringLiteral("复制失败：") + RenderFailure(RedactionRenderError::contextCreationFailed).message());
}

// Makes a folder refuse new entries while the files in it stay writable: permissions for
// an ordinary user, the immutable attribute for root (whom permissions do not stop).
class LockedFolder {
public:
    // locked_ stays false when the mode or the attribute cannot be changed, for instance on a file
    // system without attribute flags, and the test then skips.
    explicit LockedFolder(const QString& path) : path_(QFile::encodeName(path))
    {
        if (::geteuid() != 0) {
            locked_ = ::chmod(path_.constData(), 0555) == 0;
            return;
        }
        const int fd = ::open(path_.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // Adds one bit to the flags just read, since the set call replaces the whole group.
            flags |= FS_IMMUTABLE_FL;
            locked_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
    }
    // Undoes the lock, because entries of an immutable folder cannot be removed, even by root. It
    // repeats the constructor's user check, so the effective user must not change in between. The
    // mode goes back to 0755, not to a saved value.
    ~LockedFolder()
    {
        if (!locked_)
            return;
        if (::geteuid() != 0) {
            ::chmod(path_.constData(), 0755);
            return;
        }
        const int fd = ::open(path_.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
    bool locked() const { return locked_; }

private:
    QByteArray path_;
    bool locked_ = false;
};

// Renaming a temporary file from this folder over the target is impossible here, since the folder
// takes no new entries; the export has to write into the existing file.
TEST_F(CopyExportTest, WritableFileInAReadOnlyFolderIsReplaced)
{
    loadSettled();
    scheduler->drain();
    ASSERT_TRUE(model->cachedExportPayload());
    const QString folder = dir.file(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString target = folder + QStringLiteral("/shared.png");
    ASSERT_TRUE(writeFile(target, "old contents"));
    {
        LockedFolder lock(folder);
        if (!lock.locked())
            GTEST_SKIP() << "this file system cannot lock a folder";
        desktop->saveAnswer = target;
        model->exportCleanImage();
        scheduler->drain();
        EXPECT_EQ(banner(), QStringLiteral("已导出无 GPS/EXIF 图片：shared.png"));
        EXPECT_EQ(readFile(target), *model->cachedExportPayload());
        // Hidden files are listed too, so a leftover temporary file would be counted.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST_F(CopyExportTest, AReadOnlyFileIsNeverReplaced)
{
    // A file its owner made read-only stays as it is, though the folder would let a new file
    // be renamed over it. Root may write anything, so the export runs as an ordinary user.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    loadSettled();
    scheduler->drain();
    ASSERT_TRUE(model->cachedExportPayload());
    const QString target = dir.file(QStringLiteral("protected.png"));
    ASSERT_TRUE(writeFile(target, "precious"));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
    // Opens the folder to the ordinary user, so that a refusal comes from the file's own mode and
    // not from the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    // The threadsafe style runs the test again in a child process up to this statement, so giving
    // up root stays in the child. The group goes first, because setgid needs the privilege that
    // setuid drops. Exit code 2 means the switch failed, 1 that the banner, folder listing or
    // contents were wrong, and 0 that they matched.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                std::_Exit(2);
            desktop->saveAnswer = target;
            model->exportCleanImage();
            scheduler->drain();
            const bool said = banner() == QStringLiteral("导出失败：该文件是只读的，没有替换它；请换一个文件名，或先取消它的只读属性。");
            if (!said)
                std::fprintf(stderr, "banner: %s\n", banner().toUtf8().constData());
            const bool clean = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden) == QStringList{"protected.png"};
            std::_Exit(said && clean && readFile(target) == "precious" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
}

TEST_F(CopyExportTest, AWriteThatRunsOutOfRoomSaysSoAndKeepsTheOldFile)
{
    // The file-size limit stands in for a full disk: the write fails halfway.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The payload is encoded before the limit is set, and it must be longer than the 100 bytes the
    // limit allows.
    loadSettled(300, 300);
    scheduler->drain();
    const QString target = dir.file(QStringLiteral("keep.png"));
    ASSERT_TRUE(writeFile(target, "precious"));
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process, so exit
    // code 0 requires the export to keep that signal from acting and to report EFBIG. The limit is
    // lowered in the child alone, which leaves the rest of the test run unaffected. No drain is
    // needed, as the cached payload is written within the call.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 100;
            setrlimit(RLIMIT_FSIZE, &limit);
            desktop->saveAnswer = target;
            model->exportCleanImage();
            const bool said = banner() == QStringLiteral("导出失败：") + describeWriteError(EFBIG);
            if (!said)
                std::fprintf(stderr, "banner: %s\n", banner().toUtf8().constData());
            const bool clean = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden) == QStringList{"keep.png"};
            std::_Exit(said && clean && readFile(target) == "precious" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The size limit yields EFBIG and not ENOSPC, so the message for a full disk is checked
    // directly.
    EXPECT_EQ(describeWriteError(ENOSPC), QStringLiteral("磁盘空间不足，文件未能写入；请腾出空间或换一个位置后再试。"));
}

} // namespace
} // namespace pardella::testing
