/*
 * Runs processBatchItem on real files in temporary folders and checks the name, the content or the
 * error that results. A call goes from opening and decoding the source through detection,
 * rendering and encoding to taking a free name; the BatchItemHooks replace detection or rendering,
 * count the steps and let a test act just before a name is tried. Output files are read back to
 * look for metadata and dark pixels. Tests that change limits of the whole process restore them or
 * work in a child process.
 */
#include "sheets/BatchProcessor.h"

#include "BatchFixtures.h"
#include "Fixtures.h"
#include "imaging/FileAccess.h"
#include "imaging/ImageLoader.h"
#include "imaging/RedactionRenderer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <functional>
#include <stop_token>
#include <system_error>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pardella {
namespace {

using testing::carriesNoMetadata;
using testing::folderEntries;
using testing::TempDir;

QRectF normalized(const QRect& r, const QSize& size)
{
    // Pixels to fractions of the image: x = 450 in a width of 900 becomes 0.5. The size must not
    // be zero in either direction.
    return QRectF(double(r.x()) / size.width(), double(r.y()) / size.height(), double(r.width()) / size.width(),
                  double(r.height()) / size.height());
}

RedactionRegion regionAt(const QRectF& normalizedRect)
{
    return RedactionRegion{QUuid::createUuid(), normalizedRect,
                           RedactionSource::makeAuto(SensitiveCategory::phone, QStringLiteral("138 0013 8000")),
                           true};
}

BatchOptions plainPng()
{
    BatchOptions options;
    // Only detection is switched off here. With no JPEG quality and no byte budget set, the output
    // is a PNG.
    options.detect = false;
    return options;
}

// A small PNG source in `folder`.
QString writeSource(const QString& folder, const QString& name, const QImage& image = testing::gradientImage(64, 48))
{
    const QString path = folder + QLatin1Char('/') + name;
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(testing::writeFile(path, testing::encodeWithQt(image, "png")));
    return path;
}

TEST(ProcessBatchItem, TakesTheFirstFreeNameAndNeverReplacesAnything)
{
    TempDir sources;
    TempDir out;
    const QString photo = writeSource(sources.path(), QStringLiteral("photo.png"));
    // Taken names: a file, a dangling symlink and a folder.
    ASSERT_TRUE(testing::writeFile(out.file(QStringLiteral("photo-已保护.png")), "keep me"));
    // QFile::exists follows a link and reports a dangling one as missing, so this name looks free
    // to such a check although it is taken.
    ASSERT_EQ(::symlink("missing-target.png", QFile::encodeName(out.file(QStringLiteral("photo-已保护-2.png")))), 0);
    ASSERT_TRUE(QDir(out.path()).mkdir(QStringLiteral("photo-已保护-3.png")));

    EXPECT_EQ(processBatchItem(photo, out.path(), plainPng()).writtenPath, out.file(QStringLiteral("photo-已保护-4.png")));
    EXPECT_EQ(testing::readFile(out.file(QStringLiteral("photo-已保护.png"))), "keep me");
    EXPECT_FALSE(QFile::exists(out.file(QStringLiteral("missing-target.png"))));

    // Two sources with the same base name in one run.
    const QString a1 = writeSource(sources.path(), QStringLiteral("a.png"));
    const QString a2 = sources.file(QStringLiteral("a.jpg"));
    ASSERT_TRUE(testing::writeFile(a2, testing::encodeWithQt(testing::gradientImage(64, 48), "jpeg")));
    EXPECT_EQ(processBatchItem(a1, out.path(), plainPng()).writtenPath, out.file(QStringLiteral("a-已保护.png")));
    EXPECT_EQ(processBatchItem(a2, out.path(), plainPng()).writtenPath, out.file(QStringLiteral("a-已保护-2.png")));

    // A name taken between the check and the write is not replaced either.
    const QString b = writeSource(sources.path(), QStringLiteral("b.png"));
    QStringList attempts;
    BatchItemHooks hooks;
    // Called with the target path before each attempt. Planting a file in the first call simulates
    // another program that takes the name at the last moment.
    hooks.beforeWriteAttempt = [&](const QString& target) {
        attempts << target;
        if (attempts.size() == 1)
            testing::writeFile(target, "appeared meanwhile");
    };
    BatchOptions jpeg = plainPng();
    // Setting a quality switches the output to JPEG, hence the .jpg names below.
    jpeg.jpegQuality = 0.8;
    EXPECT_EQ(processBatchItem(b, out.path(), jpeg, {}, hooks).writtenPath, out.file(QStringLiteral("b-已保护-2.jpg")));
    EXPECT_EQ(attempts, QStringList({out.file(QStringLiteral("b-已保护.jpg")), out.file(QStringLiteral("b-已保护-2.jpg"))}));
    EXPECT_EQ(testing::readFile(out.file(QStringLiteral("b-已保护.jpg"))), "appeared meanwhile");

    // Four photo entries, two for a and two for b; one more would be a leftover.
    EXPECT_EQ(folderEntries(out.path()).size(), 8);
}

TEST(ProcessBatchItem, CancellationStopsBeforeAnythingIsWritten)
{
    struct Case {
        const char* name;
        bool cancelBeforeStart;
        int expectedDetections;
    };
    // With the token stopped beforehand even detection must not run. In the second case it runs
    // once, and the stop is noticed after it returns.
    const Case cases[] = {{"cancelled before the start", true, 0}, {"cancelled during detection", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const testing::PhoneCard card = testing::phoneCard();
        const QString source = writeSource(dir.path(), QStringLiteral("card.png"), card.image);
        const QString out = dir.file(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkdir(out));

        std::stop_source stop;
        if (c.cancelBeforeStart)
            stop.request_stop();
        int detections = 0;
        int renders = 0;
        int writeAttempts = 0;
        BatchItemHooks hooks;
        hooks.detectRegions = [&](const QImage& image, const DetectionOptions&) {
            ++detections;
            stop.request_stop(); // the user cancels while detection is still running
            return std::vector<RedactionRegion>{regionAt(normalized(card.phoneRect, image.size()))};
        };
        hooks.renderImage = [&](const QImage& image, const std::vector<RedactionRegion>& regions, RedactionStyle style,
                                const WatermarkConfig& watermark, std::stop_token) {
            ++renders; // rendered without the token: only the checkpoints can stop the call
            return renderRedactedImage(image, regions, style, watermark);
        };
        hooks.beforeWriteAttempt = [&](const QString&) { ++writeAttempts; };
        BatchOptions options;
        // Both the region and the watermark call for rendering, so a count of zero can only come
        // from the cancellation.
        options.watermark.isEnabled = true;
        EXPECT_THROW(processBatchItem(source, out, options, stop.get_token(), hooks), CancellationError);
        EXPECT_EQ(detections, c.expectedDetections);
        EXPECT_EQ(renders, 0);
        EXPECT_EQ(writeAttempts, 0);
        EXPECT_TRUE(folderEntries(out).isEmpty());
    }
}

TEST(ProcessBatchItem, AFileThatFailsGetsItsErrorAndLeavesNothingBehind)
{
    using Check = std::function<void(const std::exception&)>;
    // Builds a check for one errno value. The ASSERT leaves only the inner lambda, which is enough
    // to avoid the null pointer.
    const auto systemError = [](int code) -> Check {
        return [code](const std::exception& e) {
            const auto* error = dynamic_cast<const FileError*>(&e);
            ASSERT_NE(error, nullptr) << e.what();
            EXPECT_EQ(error->code(), code) << e.what();
        };
    };
    struct Case {
        const char* name;
        std::function<QString(const TempDir&)> makeSource;
        std::optional<qint64> targetBytes;
        Check check;
    };
    const Case cases[] = {
        {"missing source", [](const TempDir& d) { return d.file(QStringLiteral("gone.png")); }, std::nullopt,
         systemError(ENOENT)},
        {"source is a folder",
         [](const TempDir& d) {
             QDir(d.path()).mkdir(QStringLiteral("album.png"));
             return d.file(QStringLiteral("album.png"));
         },
         std::nullopt, systemError(EISDIR)},
        {"not an image",
         [](const TempDir& d) {
             testing::writeFile(d.file(QStringLiteral("notes.png")), "手机号：138 0013 8000\n");
             return d.file(QStringLiteral("notes.png"));
         },
         std::nullopt,
         [](const std::exception& e) { EXPECT_NE(dynamic_cast<const ImageFailure*>(&e), nullptr) << e.what(); }},
        {"byte budget out of reach",
         [](const TempDir& d) { return writeSource(d.path(), QStringLiteral("noise.png"), testing::noiseImage(300, 300)); },
         qint64(100),
         [](const std::exception& e) {
             const auto* failure = dynamic_cast<const TargetSizeFailure*>(&e);
             ASSERT_NE(failure, nullptr) << e.what();
             EXPECT_EQ(failure->code(), TargetSizeError::noEncoding);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir sources;
        TempDir out;
        const QString source = c.makeSource(sources);
        BatchOptions options = plainPng();
        // Random pixels barely compress, so 100 bytes for a 300 x 300 image cannot be met and the
        // call has to give up.
        options.targetBytes = c.targetBytes;
        int writeAttempts = 0;
        BatchItemHooks hooks;
        hooks.beforeWriteAttempt = [&](const QString&) { ++writeAttempts; };
        try {
            processBatchItem(source, out.path(), options, {}, hooks);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            c.check(e);
        }
        EXPECT_EQ(writeAttempts, 0);
        EXPECT_TRUE(folderEntries(out.path()).isEmpty());
    }
}

// Lowers the file size limit of the process so that a write fails halfway, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Kept so that the destructor can put it back; the limit holds for the whole process,
        // later tests included.
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, the
        // write fails with EFBIG instead. This has to be in place before the limit drops.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Only the soft limit is lowered. An unprivileged process could not raise the hard one
        // again.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // Limit first, handler second: in the other order a write could hit the low limit with the
        // default action back in force.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(ProcessBatchItem, AWriteErrorEndsTheCallAtOnceAndRemovesThePartialFile)
{
    TempDir dir;
    // 120 x 120 pixels of 3 random bytes are about 43 kB even as PNG, far above the 2000-byte
    // limit below.
    const QString source = writeSource(dir.path(), QStringLiteral("noise.png"), testing::noiseImage(120, 120));
    ASSERT_TRUE(testing::writeFile(dir.file(QStringLiteral("plain-file")), "x"));
    ASSERT_TRUE(QDir().mkdir(dir.file(QStringLiteral("out"))));
    struct Case {
        const char* name;
        QString folder;
        bool sizeLimited;
        int expectedError;
    };
    const Case cases[] = {
        {"folder gone", dir.file(QStringLiteral("removed")), false, ENOENT},
        {"folder is a file", dir.file(QStringLiteral("plain-file")), false, ENOTDIR},
        {"write fails halfway", dir.file(QStringLiteral("out")), true, EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int writeAttempts = 0;
        BatchItemHooks hooks;
        hooks.beforeWriteAttempt = [&](const QString&) { ++writeAttempts; };
        try {
            // Declared inside the try block, so an exception lifts the limit during unwinding,
            // before the catch block runs.
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimited)
                limit.emplace(2000);
            processBatchItem(source, c.folder, plainPng(), {}, hooks);
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.code(), c.expectedError) << e.what();
        }
        EXPECT_EQ(writeAttempts, 0) << "the output is written completely before it gets a name";
    }
    EXPECT_TRUE(folderEntries(dir.file(QStringLiteral("out"))).isEmpty());
    EXPECT_EQ(testing::readFile(dir.file(QStringLiteral("plain-file"))), "x");
}

// Runs `call` on a thread of its own and says whether it ended within `seconds`; `unblock`
// is run when it did not, so that a call stuck in the kernel can still end.
bool endsWithin(double seconds, const std::function<void()>& call, const std::function<void()>& unblock)
{
    std::atomic<bool> done{false};
    // An exception that leaves a thread function ends the process, so `call` has to catch its own.
    std::thread worker([&] {
        call();
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < seconds * 1000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Read before unblock(), after which the call may finish and set `done` although it was late.
    const bool inTime = done;
    if (!inTime)
        unblock();
    // The worker uses references to locals of this function and must be joined before they go. If
    // unblock() does not free the call, this waits forever.
    worker.join();
    return inTime;
}

TEST(ProcessBatchItem, SourcesThatAreNotRegularFilesOrTooLargeAreRefusedBeforeReading)
{
    TempDir dir;
    TempDir out;
    const QString fifo = dir.file(QStringLiteral("pipe.png"));
    // Opening a FIFO for reading blocks until a writer appears, so a plain open() would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.file(QStringLiteral("zero.png"));
    // A link to a device without an end: reading it to the end would never finish.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    const QString huge = dir.file(QStringLiteral("huge.png"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that must be refused.
        ASSERT_TRUE(f.resize(maxImageFileBytes + 1)); // sparse: takes no disk space
    }
    // Bytes that are not UTF-8 cannot travel through a QString: the name comes back changed.
    const QByteArray latin1Name = QFile::encodeName(dir.path()) + "/caf\xe9.png";
    {
        // Made with open() because QFile takes its name as a QString. A lone E9 byte is not valid
        // UTF-8.
        const int fd = ::open(latin1Name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    struct Case {
        QString source;
        const char* expected;
    } cases[] = {{fifo, "不是普通文件"},
                 {zero, "不是普通文件"},
                 {huge, "图片文件过大"},
                 {QFile::decodeName(latin1Name), "UTF-8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        QString message;
        const bool inTime = endsWithin(
            5,
            [&] {
                // Caught on the worker thread. `message` is read only after endsWithin() has
                // joined it, so it needs no lock.
                try {
                    processBatchItem(c.source, out.path(), plainPng());
                } catch (const std::exception& e) {
                    message = QString::fromUtf8(e.what());
                }
            },
            [&] { // a reader stuck in open() of the FIFO is let go by a writer
                // With O_NONBLOCK this succeeds only while a reader has the FIFO open or is
                // waiting for it, and otherwise fails at once, so the helper cannot block too.
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            });
        EXPECT_TRUE(inTime) << "the call blocked";
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
    }
    EXPECT_TRUE(folderEntries(out.path()).isEmpty());
}

TEST(ProcessBatchItem, LongSourceNamesAreShortenedToAFittingName)
{
    TempDir sources;
    TempDir out;
    const QString longBase = QString(60, QChar(0x8BC1)) + QStringLiteral("-") + QString(60, QLatin1Char('a')); // 241 bytes
    const QString source = writeSource(sources.path(), longBase + QStringLiteral(".png"));
    // The first name comes to 241 + 14 = 255 bytes, the usual Linux maximum for one name. In the
    // second run -2 makes it 257, so the base has to give up some of its end.
    for (int run = 1; run <= 2; ++run) {
        const QString written = QFileInfo(processBatchItem(source, out.path(), plainPng()).writtenPath).fileName();
        EXPECT_LE(written.toUtf8().size(), maxFileNameBytes);
        EXPECT_TRUE(written.endsWith(run == 1 ? QStringLiteral("-已保护.png") : QStringLiteral("-已保护-2.png")))
            << written.toStdString();
        // These 100 characters are the 60 CJK characters, the hyphen and 39 of the a's, so only
        // the tail may be cut.
        EXPECT_TRUE(written.startsWith(longBase.left(100)));
    }
    // A name that just fits stays whole; a cut never splits a character in two.
    const QString fits = QString(241, QLatin1Char('b'));
    EXPECT_EQ(batchOutputFileName(fits + QStringLiteral(".png"), 1, false), fits + QStringLiteral("-已保护.png"));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(70); // 280 bytes
    // The ending takes 17 bytes. Of 255, that leaves 238, room for 59 emoji of 4 bytes and not for
    // half of the next.
    const QString cut = batchOutputFileName(emoji + QStringLiteral(".jpg"), 12, true);
    EXPECT_LE(cut.toUtf8().size(), maxFileNameBytes);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("-已保护-12.jpg")));
    EXPECT_FALSE(cut.contains(QChar(0xFFFD)));
    // Half a surrogate pair has no UTF-8 form, so a split emoji would not survive this round trip.
    EXPECT_EQ(QString::fromUtf8(cut.toUtf8()), cut);
}

TEST(ProcessBatchItem, AWriteOverTheFileSizeLimitFailsInsteadOfKillingTheProcess)
{
    // Runs the child as a fresh start of the test program instead of a bare fork, which is
    // unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const QString source = writeSource(dir.path(), QStringLiteral("noise.png"), testing::noiseImage(200, 200));
    const QString out = dir.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkdir(out));
    // The block runs in the child, so the lowered limit and the signal action do not reach other
    // tests. Death by SIGXFSZ is not an exit with code 0 and fails the test.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL); // as a freshly started program has it
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 20000;
            setrlimit(RLIMIT_FSIZE, &limit);
            int code = 3;
            try {
                processBatchItem(source, out, plainPng());
                // Exit codes tell the outcomes apart: 0 for the expected error, 2 for no error, 4
                // for a FileError with another code or text, 5 for files left behind.
                code = 2;
            } catch (const FileError& e) {
                code = e.code() == EFBIG && e.message().contains(QStringLiteral("最大文件大小")) ? 0 : 4;
            }
            std::_Exit(folderEntries(out).isEmpty() ? code : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

// A 16384 x 16384 RLE8 bitmap stored top down in a few hundred bytes: a few coloured runs
// per row band, then the end-of-bitmap mark. It decodes to 1 GB of pixels.
QByteArray tinyHugeBitmap()
{
    // Each row is 8 pairs of run length and colour index plus a 2-byte end, so the data takes 64 x
    // 18 + 2 = 1154 bytes. The runs cover 1600 pixels of a row; the rest is left to the decoder.
    QByteArray rle;
    for (int row = 0; row < 64; ++row) {
        for (int run = 0; run < 8; ++run)
            rle += char(200), rle += char((row * 8 + run) % 256);
        rle += char(0), rle += char(0); // end of line
    }
    rle += char(0), rle += char(1); // end of bitmap
    // BMP fields are little-endian: 16384 (0x4000) becomes 00 40 00 00.
    auto le32 = [](quint32 v) {
        const char b[] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        return QByteArray(b, 4);
    };
    auto le16 = [](quint16 v) {
        const char b[] = {char(v), char(v >> 8)};
        return QByteArray(b, 2);
    };
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        palette += char(i), palette += char(255 - i), palette += char(i * 7), palette += char(0);
    // File header, info header and 256 palette entries of 4 bytes come before the pixel data, so
    // it starts at 1078.
    const quint32 offset = 14 + 40 + 1024;
    QByteArray bmp = "BM" + le32(offset + quint32(rle.size())) + le32(0) + le32(offset);
    // The negative height marks the rows as top down. It is followed by one plane, 8 bits per
    // pixel and compression 1, which is RLE8.
    bmp += le32(40) + le32(16384) + le32(quint32(-16384)) + le16(1) + le16(8) + le32(1) + le32(quint32(rle.size())) +
           le32(0) + le32(0) + le32(256) + le32(0);
    return bmp + palette + rle;
}

double virtualMemoryBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The value follows the 7 characters of the VmSize: label and is given in kB, so 1000 kB
    // returns 1024000. An absent entry gives 0.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toDouble() * 1024;
    return 0;
}

TEST(ProcessBatchItem, RunningOutOfMemoryOrThreadsIsTheItemsErrorNotTheProcessEnd)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits and AddressSanitizer's shadow memory do not mix";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    ASSERT_TRUE(testing::writeFile(dir.file(QStringLiteral("small.png")), testing::encodeWithQt(testing::gradientImage(8, 8), "png")));
    ASSERT_TRUE(testing::writeFile(dir.file(QStringLiteral("huge.bmp")), tinyHugeBitmap()));
    const QString out = dir.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkdir(out));
    EXPECT_EXIT(
        {
            BatchOptions options;
            options.detect = true;
            // The program at work: as in the window, the recognition models and engines were
            // loaded (in the background at start) before memory runs short.
            processBatchItem(dir.file(QStringLiteral("small.png")), out, options);
            // Then the address space runs short: thread stacks and big buffers can no longer
            // be had.
            for (double room : {1.0e9, 1.6e9}) { // decoding fails; detection fails
                rlimit limit{};
                getrlimit(RLIMIT_AS, &limit);
                // RLIMIT_AS counts all mapped address space, so the room is added to what is
                // already in use. The bitmap needs 16384 x 16384 x 4 = 1.07e9 bytes: 1.0e9 cannot
                // hold it, 1.6e9 can but leaves little for detection.
                limit.rlim_cur = rlim_t(virtualMemoryBytes() + room);
                setrlimit(RLIMIT_AS, &limit);
                QElapsedTimer clock;
                clock.start();
                try {
                    // Neither an error nor a success is demanded here. The test asks only that the
                    // process lives on to its own exit with code 0.
                    processBatchItem(dir.file(QStringLiteral("huge.bmp")), out, options);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "room %.1f GB: %s (%lld ms)\n", room / 1e9, e.what(), clock.elapsed());
                }
                limit.rlim_cur = RLIM_INFINITY;
                setrlimit(RLIMIT_AS, &limit);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

TEST(ProcessBatchItem, WritesADecodableFileWithoutMetadataAndWithThePhoneMasked)
{
    const testing::PhoneCard card = testing::phoneCard();
    // Guards the check for zero dark pixels further down, which would prove nothing on a blank
    // card.
    ASSERT_GT(testing::darkPixels(card.image, card.phoneRect), 500);
    const QByteArray sourceBytes = testing::withCameraMetadata(testing::encodeWithQt(card.image, "jpeg"));
    // The checker must object to the source, or its approval of the output would mean nothing.
    ASSERT_FALSE(carriesNoMetadata(sourceBytes));

    struct Case {
        const char* name;
        std::optional<double> jpegQuality;
        std::optional<qint64> targetBytes;
        const char* fileName;
    };
    const Case cases[] = {
        {"png", std::nullopt, std::nullopt, "card-已保护.png"},
        {"jpeg", 0.9, std::nullopt, "card-已保护.jpg"},
        {"byte budget", 0.9, 200 * 1024, "card-已保护.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, since the two JPEG cases expect the same name and the second
        // would otherwise get -2.
        TempDir dir;
        const QString source = dir.file(QStringLiteral("card.jpeg"));
        ASSERT_TRUE(testing::writeFile(source, sourceBytes));
        DetectionOptions seen;
        BatchItemHooks hooks;
        hooks.detectRegions = [&](const QImage& image, const DetectionOptions& options) {
            seen = options;
            return std::vector<RedactionRegion>{regionAt(normalized(card.phoneRect, image.size()))};
        };
        BatchOptions options;
        options.categories = {SensitiveCategory::phone, SensitiveCategory::email};
        options.customKeywords = {QStringLiteral("Sample")};
        options.jpegQuality = c.jpegQuality;
        options.targetBytes = c.targetBytes;

        const BatchItemResult result = processBatchItem(source, dir.path(), options, {}, hooks);
        EXPECT_EQ(result.writtenPath, dir.file(QString::fromUtf8(c.fileName)));
        EXPECT_EQ(result.regionCount, 1);
        EXPECT_EQ(seen, (DetectionOptions{options.categories, options.customKeywords}));

        const QByteArray written = testing::readFile(result.writtenPath);
        if (c.targetBytes) {
            EXPECT_LE(written.size(), *c.targetBytes);
        }
        EXPECT_TRUE(carriesNoMetadata(written));
        const QImage decoded = decodeLoadedImage(written).image;
        ASSERT_EQ(decoded.size(), card.image.size());
        // Zero also requires that the mask itself is lighter than mid grey.
        EXPECT_EQ(testing::darkPixels(decoded, card.phoneRect), 0);
        EXPECT_GT(testing::darkPixels(decoded, QRect(0, 0, 900, 150)), 500); // the title line stays
    }
}

TEST(ProcessBatchItem, WithoutDetectionOrWatermarkTheOutputIsTheUprightSource)
{
    TempDir dir;
    const QImage photo = testing::gradientImage(60, 40);
    const QString source = dir.file(QStringLiteral("IMG_0001.JPG"));
    // Orientation 6 asks for a quarter turn, so the 60 x 40 pixels show upright as 40 x 60.
    ASSERT_TRUE(testing::writeFile(source, testing::withCameraMetadata(testing::encodeWithQt(photo, "jpeg"), 6)));
    const QImage upright = decodeLoadedImage(testing::readFile(source)).image;
    ASSERT_EQ(upright.size(), QSize(40, 60));

    BatchItemHooks hooks;
    hooks.detectRegions = [](const QImage&, const DetectionOptions&) -> std::vector<RedactionRegion> {
        ADD_FAILURE() << "detection runs although it is off";
        return {};
    };
    const BatchItemResult plain = processBatchItem(source, dir.path(), plainPng(), {}, hooks);
    EXPECT_EQ(plain.regionCount, 0);
    EXPECT_EQ(plain.writtenPath, dir.file(QStringLiteral("IMG_0001-已保护.png")));
    const QImage out = decodeLoadedImage(testing::readFile(plain.writtenPath)).image;
    // PNG is lossless, so the pixels must match exactly. Both sides are converted because QImage's
    // comparison also depends on the format.
    EXPECT_EQ(out.convertToFormat(canonicalFormat), upright.convertToFormat(canonicalFormat));

    BatchOptions watermarked = plainPng();
    watermarked.watermark.isEnabled = true;
    watermarked.watermark.fontSize = 12;
    const BatchItemResult marked = processBatchItem(source, dir.path(), watermarked, {}, hooks);
    EXPECT_EQ(marked.writtenPath, dir.file(QStringLiteral("IMG_0001-已保护-2.png")));
    EXPECT_NE(decodeLoadedImage(testing::readFile(marked.writtenPath)).image.convertToFormat(canonicalFormat),
              upright.convertToFormat(canonicalFormat));
}

TEST(ProcessBatchItem, MasksAPhoneNumberFoundByTheOnDeviceDetector)
{
    TempDir dir;
    const testing::PhoneCard card = testing::phoneCard();
    const QString source = writeSource(dir.path(), QStringLiteral("card.png"), card.image);
    const int planted = testing::darkPixels(card.image, card.phoneRect);

    // No hooks here: the real detector runs, switched on by the default options.
    const BatchItemResult result = processBatchItem(source, dir.path(), BatchOptions{});
    // At least one, as recognition may split the number or mark other text too.
    EXPECT_GE(result.regionCount, 1);
    const QByteArray written = testing::readFile(result.writtenPath);
    EXPECT_TRUE(carriesNoMetadata(written));
    const QImage decoded = decodeLoadedImage(written).image;
    // Recognition boxes may sit a pixel inside the glyphs' antialiased edge.
    EXPECT_LT(testing::darkPixels(decoded, card.phoneRect), planted / 50);
}

} // namespace
} // namespace pardella
