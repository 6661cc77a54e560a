// The editor model on its real services: thread pools, renderer, encoders, loader and the
// on-device detector, from opening a photo with a location tag to the exported file.
#include "ModelFakes.h"

#include "Fixtures.h"
#include "../imaging/MetadataFixtures.h"
#include "desktop/ThreadPoolScheduler.h"
#include "detection/SensitiveDetector.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QThread>

namespace pardella::testing {
namespace {

// Takes a generated JPEG through opening, detection and export, then decodes the written file and
// compares its pixels with a separately drawn mask of the phone number. The model works on
// background threads and hands results back to the main thread, so each stage is awaited by
// handling events until a state flag clears or time runs out. The order matters: detection starts
// once the first render and estimate are done, and the export must use the regions that detection
// added.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// A JPEG of a short form with a phone number, carrying a GPS position and a camera make.
struct Photo {
    QByteArray file;
    // Has the same size as the page, so a pixel of the mask and the same pixel of the photo can be
    // compared directly.
    QImage phoneInk; // white, with the phone number's ink in black
};

Photo makePhoto()
{
    QImage page(1400, 500, QImage::Format_RGB32);
    page.fill(Qt::white);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(40);
    const QString label = QStringLiteral("联系电话：");
    const QString phone = QStringLiteral("13800138000");
    Photo photo;
    photo.phoneInk = QImage(page.size(), QImage::Format_Grayscale8);
    // A new image has undefined content; without white here stray dark pixels would count as ink.
    photo.phoneInk.fill(255);
    {
        // Both painters end with this block, before the page is encoded and the photo returned. An
        // image should not be read or handed on while a painter is active on it.
        QPainter p(&page);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(80, 150), label);
        // The number starts where the label's advance ends. The mask uses the same x, baseline and
        // font, so its ink falls on the same pixels.
        const double x = 80 + QFontMetricsF(font).horizontalAdvance(label);
        p.drawText(QPointF(x, 150), phone);
        p.drawText(QPointF(80, 330), QStringLiteral("请于周五前提交材料。"));
        QPainter m(&photo.phoneInk);
        m.setFont(font);
        m.setPen(Qt::black);
        m.drawText(QPointF(x, 150), phone);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(page));

    MetadataSpec planted;
    // Exif stores a latitude as three fractions for degrees, minutes and seconds, with the
    // hemisphere in a tag of its own.
    planted.exif = {{"Exif.Image.Make", "Pardella Test Camera"},
                    {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                    {"Exif.GPSInfo.GPSLatitude", "39/1 54/1 27/1"}};
    photo.file = withMetadata(jpeg, planted);
    return photo;
}

// Share of the phone number's ink pixels that are still dark.
double stillDark(const QImage& image, const QImage& ink)
{
    int inkPixels = 0, dark = 0;
    // One byte per pixel lets x index the scan line directly. The image must be at least as large
    // as the mask, which the test ensures by checking the size first.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            if (ink.constScanLine(y)[x] < 100) {
                // The mask threshold of 100 leaves out the pale edge pixels of the smoothed
                // glyphs. The image is judged at 128, which leaves room for JPEG noise; 50 dark
                // pixels out of 1000 give 0.05.
                ++inkPixels;
                dark += gray.constScanLine(y)[x] < 128;
            }
    // An empty mask returns 1.0, so the check for hidden ink fails instead of passing without
    // having looked at anything.
    return inkPixels ? double(dark) / inkPixels : 1.0;
}

TEST(RealPipeline, OpenDetectExport)
{
    TempDir dir;
    const Photo photo = makePhoto();
    const QString source = dir.file(QStringLiteral("form.jpg"));
    ASSERT_TRUE(writeFile(source, photo.file));

    auto desktop = std::make_shared<FakeDesktop>();
    // The recogniser and imaging services are passed as null so that the model uses its own real
    // ones; the desktop stays a fake because no dialog can be answered here.
    PardellaViewModel model(ModelServices{std::make_shared<ThreadPoolScheduler>(), nullptr, nullptr,
                                          std::make_shared<MemoryPreferences>(), desktop});
    model.handleOpenURL(QUrl::fromLocalFile(source));
    // Opening decodes before it returns, so the base image is checked without waiting. A failure
    // prints the banner, which holds the reason.
    ASSERT_EQ(model.baseImage().size(), QSize(1400, 500)) << model.statusBanner().value_or(QString()).toStdString();
    EXPECT_GT(model.metadataReport().gpsTagCount, 0);
    ASSERT_TRUE(waitFor([&] { return !model.isRendering() && !model.isCalculatingSize(); }));
    EXPECT_TRUE(model.exactExportBytes());

    model.runDetection();
    ASSERT_TRUE(waitFor([&] { return !model.isDetecting(); }));
    const QString banner = model.statusBanner().value_or(QString());
    EXPECT_TRUE(banner.startsWith(QStringLiteral("离线识别完成：发现 "))) << banner.toStdString();
    const bool phoneFound = std::any_of(model.regions().begin(), model.regions().end(), [](const RedactionRegion& r) {
        return r.source.isAuto() && r.source.category == SensitiveCategory::phone;
    });
    ASSERT_TRUE(phoneFound) << banner.toStdString();

    // The regions just changed, so the export encodes afresh in the background.
    ASSERT_FALSE(model.cachedExportPayload());
    // The fake desktop answers at the moment it is asked, so the path must be set before the
    // export starts.
    desktop->saveAnswer = dir.file(QStringLiteral("clean.png"));
    model.exportCleanImage();
    EXPECT_TRUE(model.isWorkingOnExport());
    ASSERT_TRUE(waitFor([&] { return !model.isWorkingOnExport(); }));
    EXPECT_EQ(model.statusBanner(), QStringLiteral("已导出无 GPS/EXIF 图片：clean.png"));

    // The file is decoded again from disk, so the metadata counts describe what was really written
    // and not what the model believes.
    const LoadedImage exported = decodeLoadedImage(readFile(*desktop->saveAnswer));
    EXPECT_EQ(exported.image.size(), QSize(1400, 500));
    EXPECT_EQ(exported.metadataReport.totalCount(), 0);
    EXPECT_TRUE(exported.metadataReport.detectedLabels.isEmpty());
    // This measures darkness, which suits the default blur because it spreads the ink into the
    // white page. A style that covers text with solid black would score close to 1.
    EXPECT_LT(stillDark(exported.image, photo.phoneInk), 0.02);
    EXPECT_GT(stillDark(model.baseImage(), photo.phoneInk), 0.5) << "the ink check sees the number in the source";

    // And the estimate that followed gives the same bytes the export wrote.
    ASSERT_TRUE(waitFor([&] { return !model.isRendering() && !model.isCalculatingSize(); }));
    ASSERT_TRUE(model.cachedExportPayload());
    EXPECT_EQ(*model.cachedExportPayload(), readFile(*desktop->saveAnswer));
}

} // namespace
} // namespace pardella::testing
