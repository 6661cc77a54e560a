/*
 * Checks that decoding an image file, or taking over a QImage from memory, gives upright pixels in
 * the canonical format without embedded text, plus a record of the stated orientation, the byte
 * count and the private metadata found. Inputs are built in memory: pixels are encoded, metadata
 * is planted in the bytes, and decodeLoadedImage runs on the result. displayedPosition states the
 * eight EXIF transforms on its own, and expectOriented uses it to compare the loader's output
 * pixel by pixel. Failed loads are expected as ImageFailure, whose code is compared with the
 * expected one. The tests share helpers but no state, so their order does not matter.
 */
#include "MetadataFixtures.h"

#include "imaging/ImageEncoder.h"
#include "imaging/ImageLoader.h"

#include <QColorSpace>
#include <QPainter>
#include <gtest/gtest.h>

#include <future>
#include <vector>

using namespace pardella;
using namespace pardella::testing;

namespace {

// Where stored pixel (sx, sy) of a w×h image is seen after applying an EXIF orientation.
QPoint displayedPosition(int code, int sx, int sy, int w, int h)
{
    // Codes 5 to 8 exchange the axes, so their results lie in an h×w image. With code 6 and a 3×2
    // image, stored (0, 0) goes to (2 - 1 - 0, 0) = (1, 0), the top right of the 2×3 result.
    switch (code) {
    case 2: return {w - 1 - sx, sy};
    case 3: return {w - 1 - sx, h - 1 - sy};
    case 4: return {sx, h - 1 - sy};
    case 5: return {sy, sx};
    case 6: return {h - 1 - sy, sx};
    case 7: return {h - 1 - sy, w - 1 - sx};
    case 8: return {sy, w - 1 - sx};
    default: return {sx, sy};
    }
}

// Works for a stored image of another format, since it is converted before comparing. The
// comparison is exact, so use it only with lossless encodings. A failed ASSERT leaves just this
// helper; a caller's loop goes on with its next code.
void expectOriented(const QImage& stored, const QImage& shown, int code)
{
    const bool swaps = code >= 5 && code <= 8;
    // The size has to match before pixels are read, because the mapped positions are valid only in
    // an image of the expected size.
    ASSERT_EQ(shown.size(), swaps ? stored.size().transposed() : stored.size()) << "code " << code;
    const QImage s = stored.convertToFormat(canonicalFormat);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            ASSERT_EQ(shown.pixel(displayedPosition(code, x, y, s.width(), s.height())), s.pixel(x, y))
                << "code " << code << " pixel " << x << "," << y;
}

// 640×480 with a red block in the stored top-left corner, blue elsewhere.
QImage markedPhoto()
{
    QImage img(640, 480, QImage::Format_RGB32);
    img.fill(Qt::blue);
    // The painter is a temporary, so painting ends with this statement, before the image is
    // returned. The block spans a quarter of each side, which keeps samples taken 20 pixels from
    // the corner well away from the edge that JPEG blurs.
    QPainter(&img).fillRect(0, 0, 160, 120, Qt::red);
    return img;
}

// Sets EXIF and IPTC only; the other fields keep their defaults, so a count that comes out wrong
// can be traced to the listed keys.
MetadataSpec tags(KeyValues exif, KeyValues iptc = {})
{
    MetadataSpec planted;
    planted.exif = std::move(exif);
    planted.iptc = std::move(iptc);
    return planted;
}

// The margins absorb JPEG loss and colour conversion: pure red is (255, 0, 0), while the blue
// background has red near 0 and fails the first test.
bool isRed(QRgb c) { return qRed(c) > 200 && qBlue(c) < 60; }

// An exception of another type is not caught here and fails the calling test.
PardellaImageError loadError(const QByteArray& bytes)
{
    try {
        decodeLoadedImage(bytes);
    } catch (const ImageFailure& f) {
        return f.code();
    }
    // Records a failure without leaving the function, which still needs a value to return. No case
    // in the table of bad inputs expects that value, so the caller's comparison fails too and
    // names the case.
    ADD_FAILURE() << "loaded without error";
    return PardellaImageError::finalizationFailed;
}

} // namespace

TEST(Orientation, AllEightCodesMapStoredPixels)
{
    // Three by two is not square, so a missing exchange of width and height shows in the size.
    // Converting first lets the unchanged codes be compared with == below.
    const QImage stored = distinctPixels(3, 2).convertToFormat(canonicalFormat);
    for (int code = 1; code <= 8; ++code)
        expectOriented(stored, normalizeOrientation(stored, std::uint32_t(code)), code);
    // Codes that name no transform leave the pixels alone.
    for (std::uint32_t code : {0u, 9u, 0xFFFFFFFFu})
        EXPECT_EQ(normalizeOrientation(stored, code), stored);
}

TEST(ImageLoader, AppliesTheFileOrientationOnceForEveryContainer)
{
    // Qt itself reads the orientation of JPEG and TIFF only; the loader must apply it for
    // PNG and WebP too, and never twice.
    const QImage stored = distinctPixels(5, 3);
    for (const char* format : {"png", "tiff", "webp"}) {
        for (int code = 1; code <= 8; ++code) {
            MetadataSpec planted;
            planted.exif = {{"Exif.Image.Orientation", std::to_string(code)}};
            // PNG is lossless, so the quality given to it cannot change pixels, and expectOriented
            // may demand exact equality.
            const QByteArray bytes =
                withMetadata(encodeWithQt(stored, format, format == std::string("webp") ? 100 : 95), planted);
            const LoadedImage loaded = decodeLoadedImage(bytes);
            // Reports the code the file stated, even though the returned pixels are already
            // turned.
            EXPECT_EQ(loaded.originalOrientation, std::uint32_t(code)) << format;
            // Comparing with a std::string compares the text; two const char pointers would be
            // compared by address.
            if (format == std::string("webp")) {
                // lossy even at 100: check the geometry only
                EXPECT_EQ(loaded.image.size(), code >= 5 ? QSize(3, 5) : QSize(5, 3)) << format << code;
            } else {
                expectOriented(stored, loaded.image, code);
            }
        }
    }
}

// Follows one file through all that the loader reports, then repeats the load with no metadata
// planted as a control.
TEST(ImageLoader, JpegWithOrientationSixComesOutUpright)
{
    const QByteArray bytes = withMetadata(encodeWithQt(markedPhoto(), "jpeg"), richMetadata(6));
    const LoadedImage loaded = decodeLoadedImage(bytes);
    EXPECT_EQ(loaded.image.size(), QSize(480, 640));
    EXPECT_EQ(loaded.originalOrientation, 6u);
    EXPECT_EQ(loaded.image.format(), canonicalFormat);
    // The stored top-left corner is seen at the top right after a clockwise quarter turn.
    EXPECT_TRUE(isRed(loaded.image.pixel(479 - 20, 20)));
    // With code 6 a shown pixel (20, 20) comes from stored (20, 479 - 20) = (20, 459), far below
    // the 120 red rows. The red sample at (459, 20) comes from stored (20, 20).
    EXPECT_FALSE(isRed(loaded.image.pixel(20, 20)));
    ASSERT_TRUE(loaded.originalByteCount.has_value());
    // The count covers the whole file, planted metadata included, not just the picture data.
    EXPECT_EQ(*loaded.originalByteCount, bytes.size());

    const LoadedImage plain = decodeLoadedImage(encodeWithQt(markedPhoto(), "jpeg"));
    EXPECT_EQ(plain.image.size(), QSize(640, 480));
    // A file that states no orientation is reported as 1, the code for pixels stored upright.
    EXPECT_EQ(plain.originalOrientation, 1u);
    EXPECT_TRUE(isRed(plain.image.pixel(20, 20)));
    EXPECT_EQ(plain.metadataReport, ImageMetadataReport::empty());
}

// Each group counts only tags that can say something private. Technical tags such as colour space,
// pixel size, orientation and resolution must leave the count at 0.
TEST(ImageLoader, CountsPrivateMetadataPerGroup)
{
    struct Case {
        const char* name;
        MetadataSpec planted;
        int gps, exif, tiff, iptc;
        QStringList labels;
    };
    // The labels are compared as literal text, so changing their wording in the loader has to be
    // matched here.
    const QString gpsLabel = QStringLiteral("GPS 定位"), exifLabel = QStringLiteral("相机/拍摄参数 (EXIF)"),
                  tiffLabel = QStringLiteral("设备型号 (TIFF)"), iptcLabel = QStringLiteral("IPTC 信息");
    // In the last case GPS gives 2 and EXIF gives 1, since only the exposure time counts beside
    // colour space and pixel size. TIFF gives 2 for make and model, and IPTC gives 2 because the
    // two keywords count once next to the byline.
    const std::vector<Case> cases = {
        {"exif holds only colour space and pixel size",
         tags({{"Exif.Photo.ColorSpace", "1"}, {"Exif.Photo.PixelXDimension", "64"}, {"Exif.Photo.PixelYDimension", "48"}}),
         0, 0, 0, 0, {}},
        {"tiff holds only orientation and resolution",
         tags({{"Exif.Image.Orientation", "1"}, {"Exif.Image.ResolutionUnit", "2"}, {"Exif.Image.XResolution", "72/1"},
               {"Exif.Image.YResolution", "72/1"}}),
         0, 0, 0, 0, {}},
        {"tiff with a camera model",
         tags({{"Exif.Image.Orientation", "1"}, {"Exif.Image.ResolutionUnit", "2"}, {"Exif.Image.XResolution", "72/1"},
               {"Exif.Image.YResolution", "72/1"}, {"Exif.Image.Model", "X100"}}),
         0, 0, 1, 0, {tiffLabel}},
        {"gps and iptc only",
         tags({{"Exif.GPSInfo.GPSLatitudeRef", "N"}, {"Exif.GPSInfo.GPSLatitude", "31/1 12/1 0/1"}},
              {{"Iptc.Application2.City", "Shanghai"}}),
         2, 0, 0, 1, {gpsLabel, iptcLabel}},
        {"camera photo: pointers, thumbnail and repeated keywords are no entries",
         tags({{"Exif.Image.Make", "Canon"}, {"Exif.Image.Model", "EOS"}, {"Exif.Image.Orientation", "1"},
           {"Exif.Image.XResolution", "72/1"}, {"Exif.Image.YResolution", "72/1"}, {"Exif.Image.ResolutionUnit", "2"},
           {"Exif.Photo.ExposureTime", "1/125"}, {"Exif.Photo.ColorSpace", "1"}, {"Exif.Photo.PixelXDimension", "64"},
           {"Exif.Photo.PixelYDimension", "48"}, {"Exif.Iop.InteroperabilityIndex", "R98"},
           {"Exif.GPSInfo.GPSLatitudeRef", "N"}, {"Exif.GPSInfo.GPSLatitude", "31/1 12/1 0/1"},
           {"Exif.Thumbnail.Compression", "6"}},
          {{"Iptc.Application2.Byline", "Secret Person"}, {"Iptc.Application2.Keywords", "home"},
           {"Iptc.Application2.Keywords", "family"}}),
         2, 1, 2, 2, {gpsLabel, exifLabel, tiffLabel, iptcLabel}},
    };
    const QImage pixels = distinctPixels(64, 48);
    for (const Case& c : cases) {
        // The same numbers are expected from both containers, although each stores its metadata in
        // its own way.
        for (const char* format : {"jpeg", "png"}) {
            const LoadedImage loaded = decodeLoadedImage(withMetadata(encodeWithQt(pixels, format), c.planted));
            const ImageMetadataReport& r = loaded.metadataReport;
            EXPECT_EQ(r.gpsTagCount, c.gps) << c.name << " / " << format;
            EXPECT_EQ(r.exifTagCount, c.exif) << c.name << " / " << format;
            EXPECT_EQ(r.tiffTagCount, c.tiff) << c.name << " / " << format;
            EXPECT_EQ(r.iptcTagCount, c.iptc) << c.name << " / " << format;
            // List equality also checks the order: GPS, EXIF, TIFF, IPTC, with groups that count 0
            // left out.
            EXPECT_EQ(r.detectedLabels, c.labels) << c.name << " / " << format;
        }
    }
}

TEST(ImageLoader, DropsTextAndProfileCarriedBySourceFile)
{
    const MetadataSpec planted = richMetadata();
    // The EXIF tags enter this file twice, through withMetadata and again as an eXIf chunk. The
    // GPS count below must still be 2, not 4.
    const QByteArray png = withPngTextChunks(withMetadata(encodeWithQt(distinctPixels(64, 48), "png"), planted), planted);
    const LoadedImage loaded = decodeLoadedImage(png);
    EXPECT_TRUE(loaded.image.textKeys().isEmpty());
    // Passes with no colour space or with sRGB; the planted Display P3 profile surviving would
    // fail it.
    EXPECT_FALSE(loaded.image.colorSpace().isValid() && loaded.image.colorSpace() != QColorSpace::SRgb);
    // A new QImage takes its resolution from Qt's default for the running platform, so the
    // expected value is read from one instead of being written as a number.
    EXPECT_EQ(loaded.image.dotsPerMeterX(), QImage(1, 1, canonicalFormat).dotsPerMeterX());
    EXPECT_EQ(loaded.metadataReport.gpsTagCount, 2);
}

TEST(ImageLoader, HeifRotationIsAppliedByTheContainerOnly)
{
    // The container turns the image a quarter clockwise; its EXIF repeats the code. The
    // loader must not turn it a second time, and reports what the file stated.
    const QImage stored = distinctPixels(64, 48);
    MetadataSpec planted;
    planted.exif = {{"Exif.Image.Orientation", "6"}, {"Exif.GPSInfo.GPSLatitudeRef", "N"}};
    const LoadedImage loaded = decodeLoadedImage(encodeHeic(stored, 6, planted));
    // The size reveals a second turn: 64×48 becomes 48×64 after one quarter turn and would be
    // 64×48 again after two.
    EXPECT_EQ(loaded.image.size(), QSize(48, 64));
    EXPECT_EQ(loaded.originalOrientation, 6u);
    EXPECT_EQ(loaded.metadataReport.gpsTagCount, 1);
    EXPECT_EQ(loaded.image.format(), canonicalFormat);

    const LoadedImage unrotated = decodeLoadedImage(encodeHeic(stored, 1, {}));
    EXPECT_EQ(unrotated.image.size(), QSize(64, 48));
    EXPECT_EQ(unrotated.originalOrientation, 1u);
}

// Bytes not recognised as an image give invalidImage; a recognised format whose content cannot be
// decoded gives decodingFailed.
TEST(ImageLoader, BadInputGivesItsOwnError)
{
    const QByteArray jpeg = encodeWithQt(markedPhoto(), "jpeg");
    const QByteArray png = encodeWithQt(markedPhoto(), "png");
    const QByteArray heic = encodeHeic(distinctPixels(64, 48), 1, {});
    struct Case {
        const char* name;
        QByteArray bytes;
        PardellaImageError error;
    };
    // The cut files keep their opening bytes, so they still identify their format. The last case
    // claims 30000 × 30000 pixels, about 3.6 GB at four bytes each, and must end in an error.
    const std::vector<Case> cases = {
        {"empty", {}, PardellaImageError::invalidImage},
        {"text", "name: Secret Person\nphone: 13812345678\n", PardellaImageError::invalidImage},
        {"truncated jpeg", jpeg.left(100), PardellaImageError::decodingFailed},
        {"truncated png", png.left(png.size() / 2), PardellaImageError::decodingFailed},
        {"truncated heic", heic.left(heic.size() / 2), PardellaImageError::decodingFailed},
        {"bomb-sized png header", pngHeaderOnly(30000, 30000), PardellaImageError::decodingFailed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loadError(c.bytes), c.error) << c.name;
}

// Pixels that never came from a file have no byte count, which is reported as an absent value and
// not as 0. Orientation is 1 and the report is empty even though the image carries a text entry,
// which is dropped.
TEST(ImageLoader, InMemoryImageHasNoFileFacts)
{
    QImage pasted = markedPhoto();
    pasted.setText(QStringLiteral("Author"), QStringLiteral("Secret Person"));
    const LoadedImage loaded = loadedImageFromQImage(pasted);
    EXPECT_EQ(loaded.originalOrientation, 1u);
    EXPECT_EQ(loaded.metadataReport, ImageMetadataReport::empty());
    EXPECT_FALSE(loaded.originalByteCount.has_value());
    EXPECT_EQ(loaded.image.size(), pasted.size());
    EXPECT_EQ(loaded.image.format(), canonicalFormat);
    EXPECT_TRUE(loaded.image.textKeys().isEmpty());

    try {
        // Reached without an exception, the next line fails the test; the catch block then checks
        // the code and not only the exception type.
        loadedImageFromQImage(QImage());
        ADD_FAILURE() << "a null image loaded";
    } catch (const ImageFailure& f) {
        EXPECT_EQ(f.code(), PardellaImageError::decodingFailed);
    }
}

TEST(ImageLoader, WideGamutPixelsAreConvertedToSrgb)
{
    // Display P3 (200, 100, 50) is about (215, 93, 30) in sRGB.
    QImage p3(8, 8, QImage::Format_RGB32);
    p3.fill(QColor(200, 100, 50));
    // setColorSpace only labels the image and leaves the numbers alone, so (200, 100, 50) is now
    // read as Display P3.
    p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const LoadedImage loaded = decodeLoadedImage(encodeWithQt(p3, "png"));
    const QRgb c = loaded.image.pixel(4, 4);
    // A loader that ignored the profile would return red 200, which is 15 away and well outside
    // the tolerance of 3.
    EXPECT_NEAR(qRed(c), 215, 3);
    EXPECT_NEAR(qGreen(c), 93, 3);
    EXPECT_NEAR(qBlue(c), 30, 3);
    EXPECT_FALSE(loaded.image.colorSpace().isValid() && loaded.image.colorSpace() != QColorSpace::SRgb);
}

TEST(ImageLoader, HeicInDisplayP3IsConvertedToSrgb)
{
    // Phones state Display P3 in the container (nclx) or in an ICC profile.
    QImage p3(32, 32, QImage::Format_RGB32);
    // The image itself is not labelled; its colour space reaches the file only through the
    // arguments of encodeHeicInColourSpace.
    p3.fill(QColor(200, 100, 50));
    // An empty icc or an nclxPrimaries of 0 means that description is not set. The sRGB case is
    // the control: its colour has to come back unchanged.
    struct Case {
        const char* name;
        QByteArray icc;
        int nclxPrimaries;
        QColor expected;
    } cases[] = {
        {"nclx", {}, 12, QColor(215, 93, 30)},
        {"ICC profile", QColorSpace(QColorSpace::DisplayP3).iccProfile(), 0, QColor(215, 93, 30)},
        {"sRGB primaries", {}, 1, QColor(200, 100, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadedImage loaded = decodeLoadedImage(encodeHeicInColourSpace(p3, c.icc, c.nclxPrimaries));
        const QRgb got = loaded.image.pixel(16, 16);
        // HEIC is encoded lossily here, so a small drift is allowed. The tolerance of 4 still
        // tells converted from unconverted values, which differ by 15 in red, 7 in green and 20 in
        // blue.
        EXPECT_NEAR(qRed(got), c.expected.red(), 4);
        EXPECT_NEAR(qGreen(got), c.expected.green(), 4);
        EXPECT_NEAR(qBlue(got), c.expected.blue(), 4);
        EXPECT_FALSE(loaded.image.colorSpace().isValid());
    }
}

// Loading and encoding must not depend on state shared between threads, and equal input must give
// equal bytes each time.
TEST(ImageLoader, ParallelLoadsAndEncodesAgree)
{
    const QByteArray jpeg = withMetadata(encodeWithQt(markedPhoto(), "jpeg"), richMetadata(6));
    const QByteArray png = withPngTextChunks(withMetadata(encodeWithQt(distinctPixels(64, 48), "png"), richMetadata(8)),
                                             richMetadata(8));
    auto work = [&] {
        const LoadedImage a = decodeLoadedImage(jpeg);
        const LoadedImage b = decodeLoadedImage(png);
        return std::make_pair(a.metadataReport.totalCount() + b.metadataReport.totalCount(),
                              encodeWithoutMetadata(a.image, ExportFormat::jpeg(0.5), 0.5) +
                                  encodeWithoutMetadata(b.image, ExportFormat::png(), 1));
    };
    // One run on the test's own thread sets the reference before others start.
    const auto expected = work();
    // Declared after the byte arrays that work captures by reference. Futures from std::async wait
    // for their task when destroyed, so the arrays outlive the threads even if the test ends
    // early.
    std::vector<std::future<std::pair<int, QByteArray>>> runs;
    // Without the async policy a task may be deferred until get() and run one after another, which
    // would test nothing in parallel.
    for (int i = 0; i < 8; ++i)
        runs.push_back(std::async(std::launch::async, work));
    for (auto& run : runs)
        EXPECT_EQ(run.get(), expected);
}
