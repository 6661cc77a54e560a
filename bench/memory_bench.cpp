// Peak memory of one image's way through the system: reading the file, decoding, the
// recognition pass, rendering and encoding, measured in a fresh process per image size
// (the kernel's high-water mark of resident memory, VmHWM) and compared with one decoded
// copy (4 bytes per pixel).
//   memory_bench [--sizes 12,256] [--no-detect] [--format png|jpeg]
//   memory_bench --batch FILE   one batch item (detection on, PNG) from FILE instead, written
//                               into PARDELLA_BENCH_OUT when that is set
//   memory_bench --editor       the editor model instead, as a user drives it: open the file
//                               (preview and size estimate start), detect, export as PNG
// Sizes are in megapixels: 12 is a 4000 x 3000 photo, 256 a 16384 x 16384 image (the largest
// the loader accepts). The source is a JPEG photo-like page with text and a QR code,
// written by a child process of its own so that making it counts nowhere.
#include "detection/BarcodeDetector.h"
#include "detection/FaceDetector.h"
#include "detection/SensitiveDetector.h"
#include "detection/TextRecognizer.h"
#include "imaging/FileAccess.h"
#include "imaging/ImageEncoder.h"
#include "imaging/ImageLoader.h"
#include "imaging/RedactionRenderer.h"
#include "model/PardellaViewModel.h"
#include "desktop/ThreadPoolScheduler.h"
#include "sheets/BatchProcessor.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QUrl>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

using namespace pardella;

namespace {

// Reports how far resident memory has risen after each stage of loading, detecting, rendering and
// encoding. The high-water mark it reads does not fall when memory is freed, so each measurement
// gets a forked child of its own. The parent creates no QGuiApplication; each child builds one
// after the fork. Source images and results pass through a temporary directory that the parent
// owns. A batch run handles one file and ends the program, while the other modes go through the
// list of sizes.
double residentPeakMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Without /proc, or without the line looked for below, the result is -1.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

QSize sizeFor(int megapixels)
{
    // Larger requests get this size too.
    if (megapixels >= 256)
        return {16384, 16384};
    // Solves width * height for a 4:3 shape: for 12, the root of 16 million is 4000, and the
    // height is 3000.
    const double w = std::sqrt(megapixels * 1e6 * 4 / 3);
    return {int(std::lround(w)), int(std::lround(w * 3 / 4))};
}

// Draws text, so it needs a QGuiApplication in the calling process.
void writeSource(const QString& path, QSize size)
{
    QImage page(size, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(page.scanLine(y));
        // Red and green rise by up to 39 across the page, while the low bits of x ^ y add a fine
        // pattern of 0 to 15 to blue. At x = 5, y = 3 that is 190 + 6.
        for (int x = 0; x < page.width(); ++x)
            row[x] = qRgb(200 + (x * 40 / page.width()), 196 + (y * 40 / page.height()), 190 + ((x ^ y) & 15));
    }
    QPainter p(&page);
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC")});
    // Scales with the page but never drops below 24 pixels. A height of 3000 gives 50-pixel text,
    // a line step of 100 and baselines from 200 to 900.
    font.setPixelSize(std::max(24, size.height() / 60));
    p.setFont(font);
    p.setPen(QColor(30, 30, 30));
    const int line = font.pixelSize() * 2;
    for (int i = 0; i < 8; ++i)
        p.drawText(line, line * (i + 2),
                   QStringLiteral("联系电话：138 0013 %1  电子邮箱：user%2@example.com").arg(8000 + i).arg(i));
    // An eighth of the width, at least 200: a 4000 x 3000 page gets a 500-pixel code with its
    // corner at (3400, 2400), one line step away from the right and bottom edges.
    const int qr = std::max(200, size.width() / 8);
    const auto bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(0).encode(
        std::string("https://example.com/order/20240518"), qr, qr);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (bits.get(x, y))
                p.fillRect(size.width() - qr - line + x, size.height() - qr - line + y, 1, 1, Qt::black);
    p.end();
    QFile file(path);
    // Ends the child with code 2, without returning to the caller.
    if (!file.open(QIODevice::WriteOnly) || !page.save(&file, "JPEG", 85))
        std::exit(2);
}

// Runs body in a forked copy of the process and waits for it. The result is the exit code, or 128
// plus the signal number if a signal ended the child. body must not let an exception out, because
// in the child it would unwind into the parent's code.
template <typename F>
int inChild(F body)
{
    // Text still in the buffer would be copied by the fork and printed twice.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        std::fflush(stdout);
        // _Exit does not flush stdio, hence the flush before it. It also ends the child without
        // running the rest of main, so the temporary directory is not removed under the parent.
        std::_Exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by SIGKILL, as the kernel does when memory runs out, gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The peaks printed are running maxima, so each is at least as large as the one before. A stage
// that shows no rise stayed below the earlier peak; that does not mean it used no memory.
void measure(const QString& path, bool detect, bool jpeg)
{
    QElapsedTimer clock;
    clock.start();
    const double start = residentPeakMB();
    // bytes lives until the end of the function, so the compressed file is part of each later
    // figure.
    const QByteArray bytes = readImageFile(path);
    QImage image = decodeLoadedImage(bytes).image;
    const double decoded = double(image.sizeInBytes()) / (1024 * 1024);
    const double afterLoad = residentPeakMB();
    std::vector<RedactionRegion> regions;
    CategorySet categories = defaultEnabledCategories();
    categories.insert(SensitiveCategory::face);
    // When set, this replaces the full detection, and it works with --no-detect too. regions then
    // stays empty, so the renderer gets nothing to mask. An unknown name runs no detector.
    const QByteArray part = qgetenv("PARDELLA_MEMORY_PART"); // text, codes or faces alone
    if (detect && part.isEmpty())
        regions = SensitiveDetector::detectRegions(image, DetectionOptions{categories, {}});
    else if (part == "text")
        recognizeText(image);
    else if (part == "codes")
        detectBarcodes(image.convertToFormat(QImage::Format_Grayscale8));
    else if (part == "faces")
        FaceDetector().detect(image);
    const double afterDetect = residentPeakMB();
    // image is still alive here, so the render and encode figures include both the original and
    // the rendered copy.
    const QImage rendered = renderRedactedImage(image, regions, RedactionStyle::smartSolidFill, defaultWatermarkConfig);
    const double afterRender = residentPeakMB();
    const QByteArray out = encodeWithoutMetadata(rendered, jpeg ? ExportFormat::jpeg(0.88) : ExportFormat::png(), 1);
    const double afterEncode = residentPeakMB();
    // The factor divides the final peak by one decoded copy. A 4000 x 3000 image takes 45.8 MB, so
    // a peak of 183 MB prints as x4.00.
    std::printf("%5d x %-5d  decoded %6.0f MB | peak after load %6.0f, detect %6.0f (%zu regions), render %6.0f, "
                "encode %6.0f MB (%.0f MB file) | x%.2f of one copy | %.1f s (process start %.0f MB)\n",
                image.width(), image.height(), decoded, afterLoad, afterDetect, regions.size(), afterRender,
                afterEncode, double(out.size()) / (1024 * 1024), afterEncode / decoded, clock.elapsed() / 1000.0,
                start);
}

// Reads find nothing and writes report success without storing anything, so no saved settings
// influence the run and none are changed by it.
class MemoryPreferences final : public PreferenceStore {
public:
    std::optional<QByteArray> readBytes(const QString&) override { return std::nullopt; }
    std::optional<QStringList> readStringList(const QString&) override { return std::nullopt; }
    bool writeBytes(const QString&, const QByteArray&) override { return true; }
    bool writeStringList(const QString&, const QStringList&) override { return true; }
    bool remove(const QString&) override { return true; }
};

// Answers the save dialog with a fixed path, which lets the export run without a user. The other
// services return nothing or do nothing.
class SaveTo final : public DesktopServices {
public:
    explicit SaveTo(QString path) : path_(std::move(path)) {}
    std::optional<QString> chooseImageToOpen() override { return std::nullopt; }
    std::optional<QString> chooseSaveLocation(const QString&, const QString&) override { return path_; }
    std::optional<QByteArray> clipboardData(const QString&) override { return std::nullopt; }
    std::optional<QImage> clipboardImage() override { return std::nullopt; }
    void setClipboardData(const QByteArray&, const QString&) override {}
    void openWebPage(const QUrl&) override {}

private:
    QString path_;
};

// Keeps the event loop running between checks, so that events the model depends on are delivered
// while this thread waits. It gives up after 30 minutes and returns in the same way as on success.
template <typename Done>
void waitUntil(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 30 * 60 * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void measureEditor(const QString& source, const QString& out)
{
    QElapsedTimer clock;
    clock.start();
    {
        // The model lives in a block of its own and is destroyed at its end, while the application
        // object in the caller still exists.
        PardellaViewModel model(ModelServices{std::make_shared<ThreadPoolScheduler>(), nullptr, nullptr,
                                              std::make_shared<MemoryPreferences>(), std::make_shared<SaveTo>(out)});
        CategorySet categories = defaultEnabledCategories();
        categories.insert(SensitiveCategory::face);
        model.setEnabledCategories(categories);
        model.handleOpenURL(QUrl::fromLocalFile(source));
        const double afterOpen = residentPeakMB();
        model.runDetection(); // at once, while the preview and the size estimate are at work
        waitUntil([&] { return !model.isDetecting(); });
        // Taken as soon as detection ends; the size estimate or a render may still be running, and
        // the next wait covers those.
        const double afterDetect = residentPeakMB();
        waitUntil([&] { return !model.isCalculatingSize() && !model.isRendering(); });
        model.exportCleanImage();
        waitUntil([&] { return !model.isWorkingOnExport(); });
        std::printf("editor: %d x %d, %zu regions | peak after open %.0f, detect %.0f, export %.0f MB | %.1f s | %s\n",
                    model.baseImage().width(), model.baseImage().height(), model.regions().size(), afterOpen,
                    afterDetect, residentPeakMB(), clock.elapsed() / 1000.0,
                    model.statusBanner().value_or(QString()).toUtf8().constData());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the first fork, so the children inherit it. A platform chosen by the user is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QList<int> sizes{12, 256};
    bool detect = true;
    bool jpeg = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--sizes" && i + 1 < argc) {
            sizes.clear();
            for (const QByteArray& s : QByteArray(argv[++i]).split(','))
                sizes << s.toInt();
        } else if (arg == "--no-detect") {
            detect = false;
        } else if (arg == "--format" && i + 1 < argc) {
            // Any value other than jpeg means PNG.
            jpeg = QByteArray(argv[++i]) == "jpeg";
        }
    }
    QTemporaryDir dir;
    // A second pass over the arguments, so --no-detect takes effect even when it follows --batch
    // FILE.
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) != "--batch")
            continue;
        const QString source = QString::fromLocal8Bit(argv[i + 1]);
        const int code = inChild([&] {
            QGuiApplication app(argc, argv);
            QElapsedTimer clock;
            clock.start();
            try {
                BatchOptions options;
                options.detect = detect;
                // Without the variable the output goes into the temporary directory and disappears
                // with it when main returns.
                const QString folder = qEnvironmentVariableIsSet("PARDELLA_BENCH_OUT")
                                           ? qEnvironmentVariable("PARDELLA_BENCH_OUT")
                                           : dir.path();
                const BatchItemResult r = processBatchItem(source, folder, options);
                std::printf("batch item: %d regions, peak %.0f MB, %.1f s\n", r.regionCount, residentPeakMB(),
                            clock.elapsed() / 1000.0);
            } catch (const std::exception& e) {
                std::printf("batch item failed: %s (peak %.0f MB, %.1f s)\n", e.what(), residentPeakMB(),
                            clock.elapsed() / 1000.0);
            }
        });
        // A failure caught above still ends with 0. Another number comes from an early exit or a
        // signal.
        std::printf("the batch process ended with %d\n", code);
        return 0;
    }
    const bool editor = std::any_of(argv + 1, argv + argc, [](const char* a) { return QByteArray(a) == "--editor"; });
    for (int mp : sizes) {
        const QString path = dir.filePath(QStringLiteral("source-%1.jpg").arg(mp));
        // Drawing the page takes several stages of memory itself, and in this child that does not
        // raise the peak of the one that measures.
        inChild([&] {
            QGuiApplication app(argc, argv);
            writeSource(path, sizeFor(mp));
        });
        // The editor run takes neither --no-detect nor --format: it always detects and writes a
        // PNG.
        if (editor) {
            inChild([&] {
                QGuiApplication app(argc, argv);
                measureEditor(path, dir.filePath(QStringLiteral("out-%1.png").arg(mp)));
            });
            continue;
        }
        const int code = inChild([&] {
            QGuiApplication app(argc, argv);
            // Catching here keeps the peak reached before the failure in the report, and the loop
            // goes on with the next size.
            try {
                measure(path, detect, jpeg);
            } catch (const std::exception& e) {
                std::printf("%d MP: failed: %s (peak %.0f MB)\n", mp, e.what(), residentPeakMB());
            }
        });
        if (code != 0)
            std::printf("%d MP: the measuring process ended with %d\n", mp, code);
    }
    return 0;
}
