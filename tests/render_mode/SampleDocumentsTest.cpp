/*
 * Draws the sample receipts and cards and checks them from the outside: size and pixel format,
 * font faces, where text and codes land, and the metadata put into the JPEG. Pixels are probed at
 * fixed top-left coordinates, while Exiv2 and ZXing read tags and QR codes back independently of
 * the drawing code. The tests share no state, but they repeat positions used by the drawings, so
 * moving an element there means changing the numbers here.
 */
#include "render_mode/Drawing.h"
#include "render_mode/SampleDocuments.h"

#include "imaging/ImageLoader.h"

#include <ZXing/ReadBarcode.h>
#include <exiv2/exiv2.hpp>
#include <QFontInfo>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace pardella::render {
namespace {

// Holding a function instead of an image lets the loop draw one document at a time, and the name
// labels the failing case.
struct SizeCase {
    const char* name;
    std::function<QImage()> draw;
    QSize size;
};

TEST(SampleDocuments, DrawnAtTheirFixedSizes)
{
    const SizeCase cases[] = {
        {"demo receipt en", [] { return drawDemoReceiptImage(true); }, {1440, 1200}},
        {"demo receipt zh", [] { return drawDemoReceiptImage(false); }, {1440, 1200}},
        {"specimen card", [] { return drawSpecimenCardImage("T", "S", true); }, {1000, 630}},
        {"resident id", [] { return drawResidentIDCardImage(); }, {1280, 800}},
        {"transfer receipt", [] { return drawTransferReceiptImage(); }, {1440, 1120}},
        {"national id front", [] { return drawNationalIDCardImage(true); }, {1040, 656}},
        {"national id back", [] { return drawNationalIDCardImage(false); }, {1040, 656}},
    };
    for (const SizeCase& c : cases) {
        const QImage image = c.draw();
        EXPECT_EQ(image.size(), c.size) << c.name;
        EXPECT_EQ(image.format(), canonicalFormat) << c.name;
    }
}

// Dark pixels in a band of rows (top-left coordinates) over the text column.
int darkPixels(const QImage& image, int top, int bottom, int left = 110, int right = 1000)
{
    // The bottom and right bounds are excluded, and the band must lie within the image. The
    // default right bound of 1000 stops short of the QR code, which starts at column 1050 and
    // would otherwise count as dark text.
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++count;
    return count;
}

// The documents' medium and semibold texts are drawn with real faces: CJK medium with
// Medium, semibold with Bold, monospaced medium with Regular.
TEST(SampleDocuments, FontsUseInstalledWeights)
{
    // QFontInfo describes the face that was actually matched, not the one requested, so a missing
    // weight shows up here as another style name.
    EXPECT_EQ(QFontInfo(pixelFont(cjkFamily, 22, QFont::Medium)).styleName(), QStringLiteral("Medium"));
    EXPECT_EQ(QFontInfo(pixelFont(cjkFamily, 30, QFont::DemiBold)).styleName(), QStringLiteral("Bold"));
    EXPECT_EQ(QFontInfo(pixelFont(monoFamily, 32, QFont::Medium)).styleName(), QStringLiteral("Regular"));
    EXPECT_EQ(QFontInfo(pixelFont(monoFamily, 32, QFont::DemiBold)).styleName(), QStringLiteral("Bold"));
}

TEST(SampleDocuments, DemoReceiptLinesByLanguage)
{
    EXPECT_EQ(demoReceiptLines(true).size(), 8u);
    EXPECT_EQ(demoReceiptLines(false).size(), 10u);
    const QImage english = drawDemoReceiptImage(true);
    const QImage chinese = drawDemoReceiptImage(false);
    // Lowest baselines: 380 in English (row 820 from the top), 200 in Chinese (row 1000).
    EXPECT_GT(darkPixels(english, 790, 822), 200);
    // The English receipt must be blank in the rows where the longer Chinese one still has its
    // last lines. The QR code shares these rows but lies to the right of the counted columns.
    EXPECT_EQ(darkPixels(english, 845, 1010), 0);
    EXPECT_GT(darkPixels(chinese, 970, 1002), 200);
    // The card is white under the text column's right end, the margin light gray.
    EXPECT_EQ(english.pixel(1300, 150), qRgb(255, 255, 255));
    EXPECT_EQ(qRed(english.pixel(20, 20)), 242);
}

std::map<std::string, std::string> exifOf(const QByteArray& jpeg)
{
    // The image is opened on the caller's bytes, so the JPEG must stay alive until the tags are
    // read. Data of an unknown type makes open throw, which fails the test.
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
    // The tag list is filled by this call; before it, exifData() is empty.
    image->readMetadata();
    std::map<std::string, std::string> tags;
    for (const auto& datum : image->exifData())
        tags[datum.key()] = datum.toString();
    return tags;
}

// Expected lists the complete set of tags as Exiv2 prints them, while reportedTags is the total
// the application's own loader should give for the same file.
struct MetadataCase {
    const char* name;
    SampleMetadata metadata;
    std::map<std::string, std::string> expected;
    int reportedTags;
};

TEST(SampleDocuments, SampleJPEGCarriesExactlyItsMetadata)
{
    // Coordinates are stored as degrees, minutes and seconds, each a fraction: 37/1 46/1 2964/100
    // is 37 + 46/60 + 29.64/3600, about 37.7749 degrees.
    const MetadataCase cases[] = {
        {"demo",
         demoReceiptMetadata(),
         {{"Exif.GPSInfo.GPSLatitude", "31/1 12/1 0/100"},
          {"Exif.GPSInfo.GPSLongitude", "121/1 24/1 0/100"},
          {"Exif.Photo.DateTimeOriginal", "2026:12:07 12:00:00"}},
         3},
        {"transfer",
         transferReceiptMetadata(),
         {{"Exif.GPSInfo.GPSLatitude", "37/1 46/1 2964/100"},
          {"Exif.GPSInfo.GPSLongitude", "122/1 25/1 984/100"},
          {"Exif.Photo.DateTimeOriginal", "2026:12:07 14:22:08"},
          {"Exif.Photo.LensModel", "iPhone 17 Pro"},
          {"Exif.Image.Make", "Apple"}},
         5},
    };
    const QImage image = drawSpecimenCardImage("T", "S", true);
    for (const MetadataCase& c : cases) {
        const QByteArray jpeg = encodeSampleJPEG(image, c.metadata);
        auto tags = exifOf(jpeg);
        // The IFD pointers are structure, not properties.
        tags.erase("Exif.Image.ExifTag");
        tags.erase("Exif.Image.GPSTag");
        // Whole maps are compared, so an unexpected extra tag fails just as a missing or altered
        // one does.
        EXPECT_EQ(tags, c.expected) << c.name;

        const LoadedImage loaded = decodeLoadedImage(jpeg);
        EXPECT_EQ(loaded.image.size(), image.size()) << c.name;
        // The total counts properties without the IFD pointers: two GPS values and the date make
        // 3, and lens model and make bring the transfer receipt to 5.
        EXPECT_EQ(loaded.metadataReport.totalCount(), c.reportedTags) << c.name;
        EXPECT_EQ(loaded.metadataReport.gpsTagCount, 2) << c.name;
    }
}

std::vector<ZXing::Result> readCodes(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The view borrows the pixels, so gray has to outlive it. The row stride is passed because
    // QImage pads rows to four bytes: a gray row 1001 pixels wide takes 1004.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    return ZXing::ReadBarcodes(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
}

TEST(SampleDocuments, QRCodesDecodeWhereTheyAreDrawn)
{
    struct Case {
        const char* name;
        QImage image;
        std::string text;
        QRect square; // top-left coordinates
    };
    const Case cases[] = {
        {"demo en", drawDemoReceiptImage(true), "Pardella demo", QRect(1050, 850, 210, 210)},
        {"demo zh", drawDemoReceiptImage(false), "Pardella demo", QRect(1050, 850, 210, 210)},
        {"transfer", drawTransferReceiptImage(), demoReceiptPageURL.toStdString(), QRect(1106, 758, 210, 210)},
    };
    for (const Case& c : cases) {
        const auto codes = readCodes(c.image);
        // Stops the test here on a wrong count, since the lines below read codes[0].
        ASSERT_EQ(codes.size(), 1u) << c.name;
        EXPECT_EQ(codes[0].text(), c.text) << c.name;
        EXPECT_EQ(codes[0].ecLevel(), "M") << c.name;
        const auto corner = codes[0].position().topLeft();
        // The square is where the code is drawn, for example columns 1050 to 1259 on the demo
        // receipt. The decoded corner has to fall inside it, which checks the position as well as
        // the text.
        EXPECT_TRUE(c.square.contains(corner.x, corner.y)) << c.name;
    }
}

TEST(SampleDocuments, NationalIDSidesShareTheHeaderBand)
{
    const QImage front = drawNationalIDCardImage(true);
    const QImage back = drawNationalIDCardImage(false);
    EXPECT_EQ(front.pixel(10, 10), back.pixel(10, 10));
    // One step of tolerance allows for rounding when the colour is converted to eight bits.
    EXPECT_NEAR(qBlue(front.pixel(10, 10)), 235, 1);
    // The photo box is only on the front.
    EXPECT_NE(front.pixel(60, 210), back.pixel(60, 210));
    // This checks the strings themselves, not the drawing: both lines must stay at 40 characters
    // when their content is edited.
    EXPECT_EQ(machineZoneLine1.size(), 40);
    EXPECT_EQ(machineZoneLine2.size(), 40);
}

} // namespace
} // namespace pardella::render
