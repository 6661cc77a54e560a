/*
 * Checks that encoded images hold the right pixels and nothing else. Tests encode generated images
 * with encodeWithoutMetadata, then either decode the result to compare size and colour or walk its
 * PNG chunks and JPEG markers against a list of permitted ones. Sources loaded with planted
 * metadata go through the same path to show that none of it survives. encodeError turns a failed
 * encode into its error code for the tests of unusable input.
 */
#include "Fixtures.h"
#include "MetadataFixtures.h"

#include "imaging/ImageEncoder.h"
#include "imaging/ImageLoader.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

using namespace pardella;
using namespace pardella::testing;

namespace {

QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, canonicalFormat);
    img.fill(c);
    return img;
}

// A successful encode is itself a test failure. The value returned then is one that no case here
// expects, so the caller's comparison fails too and prints the case name.
PardellaImageError encodeError(const QImage& image, const ExportFormat& format, double scale)
{
    try {
        encodeWithoutMetadata(image, format, scale);
    } catch (const ImageFailure& f) {
        return f.code();
    }
    ADD_FAILURE() << "encoded without error";
    return PardellaImageError::invalidImage;
}

// Every chunk a PNG may carry for pixels alone.
void expectBarePng(const QByteArray& png)
{
    // The smallest valid file has IHDR, one IDAT and IEND. The assertion also protects front() and
    // back() from an empty list; it leaves this helper only, and the calling test goes on.
    const auto chunks = pngChunkTypes(png);
    ASSERT_GE(chunks.size(), 3u) << "unreadable PNG";
    EXPECT_EQ(chunks.front(), "IHDR");
    EXPECT_EQ(chunks.back(), "IEND");
    // Goes from the second chunk to the last but one. Even harmless extras such as pHYs or gAMA
    // fail here.
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i)
        EXPECT_EQ(chunks[i], "IDAT") << "chunk " << i;
}

// SOI, one JFIF APP0, tables, frame, scan, EOI: no APPn (EXIF, XMP, ICC, IPTC) and no COM.
void expectBareJpeg(const QByteArray& jpeg)
{
    const auto markers = jpegMarkers(jpeg);
    ASSERT_GE(markers.size(), 4u) << "unreadable JPEG";
    EXPECT_EQ(markers.front(), 0xD8);
    EXPECT_EQ(markers.back(), 0xD9);
    // An allow list, so a marker nobody thought of fails as well. Of the frame types just
    // baseline, 0xC0, is accepted; a progressive file with 0xC2 would be rejected.
    const std::set<int> allowed = {0xD8, 0xE0, 0xDB, 0xC0, 0xC4, 0xDA, 0xD9};
    int app0 = 0;
    for (int m : markers) {
        EXPECT_TRUE(allowed.count(m)) << "marker 0x" << std::hex << m;
        app0 += m == 0xE0;
    }
    EXPECT_EQ(app0, 1);
    // The identifier starts at byte 6, after two bytes each for SOI, the APP0 marker and the
    // segment length. The explicit length 5 keeps the closing zero byte in the comparison.
    EXPECT_EQ(jpeg.mid(6, 5), QByteArray("JFIF\0", 5));
}

} // namespace

TEST(ImageEncoder, ScaledSidesRoundHalvesAwayFromZero)
{
    struct Case {
        int w, h;
        double scale;
        int ew, eh;
    };
    // 1001 × 0.5 = 500.5 gives 501 and 333 × 0.5 = 166.5 gives 167, where rounding halves to even
    // would give 500 and 166. 3 × 0.1 = 0.3 would round to 0 but is held at 1, so no side
    // vanishes.
    const std::vector<Case> cases = {
        {1001, 333, 0.5, 501, 167}, {3, 3, 0.1, 1, 1}, {10, 7, 1.0, 10, 7}, {4, 5, 0.75, 3, 4}, {2, 3, 1.5, 3, 5},
    };
    for (const Case& c : cases) {
        for (const ExportFormat& format : {ExportFormat::png(), ExportFormat::jpeg(0.8)}) {
            const QImage out = QImage::fromData(encodeWithoutMetadata(gradientImage(c.w, c.h), format, c.scale));
            EXPECT_EQ(out.size(), QSize(c.ew, c.eh)) << c.w << "x" << c.h << " at " << c.scale;
        }
    }
}

TEST(ImageEncoder, PngAtScaleOneKeepsEveryPixel)
{
    QImage img = distinctPixels(7, 5).convertToFormat(canonicalFormat);
    img.setPixelColor(1, 1, QColor(200, 100, 50, 128)); // semi-transparent
    img.setPixelColor(2, 1, QColor(0, 0, 0, 0));        // transparent
    const QImage back = decodeLoadedImage(encodeWithoutMetadata(img, ExportFormat::png(), 1)).image;
    ASSERT_EQ(back.size(), img.size());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb a = img.pixel(x, y), b = back.pixel(x, y);
            // The limit of 3 applies to the four channel differences added together. It leaves
            // room for rounding when colour is multiplied by alpha and divided again: 200 at alpha
            // 128 is stored as 100 and comes back as 199.
            EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) +
                          std::abs(qAlpha(a) - qAlpha(b)),
                      3)
                << x << "," << y;
        }
}

TEST(ImageEncoder, NoSourceMetadataReachesTheOutput)
{
    // Every carrier in use: EXIF with GPS, XMP, IPTC, ICC, comment, and for PNG also tEXt,
    // iTXt and eXIf chunks. Loaded first, as the editor does, then encoded.
    const MetadataSpec planted = richMetadata(6);
    const QImage pixels = gradientImage(64, 48);
    const QByteArray jpegSource = withMetadata(encodeWithQt(pixels, "jpeg"), planted);
    const QByteArray pngSource = withPngTextChunks(withMetadata(encodeWithQt(pixels, "png"), planted), planted);
    // The fixtures really carry each of them.
    const auto sourceMarkers = jpegMarkers(jpegSource);
    // Without this check the test would pass for nothing if the fixtures stopped planting
    // metadata. APP1 carries EXIF and XMP, APP2 the ICC profile, APP13 IPTC, and 0xFE is a
    // comment.
    for (int m : {0xE1, 0xE2, 0xED, 0xFE})
        EXPECT_EQ(std::count(sourceMarkers.begin(), sourceMarkers.end(), m) > 0, true) << std::hex << m;
    const auto sourceChunks = pngChunkTypes(pngSource);
    for (const char* type : {"tEXt", "iTXt", "zTXt", "eXIf", "iCCP"})
        EXPECT_EQ(std::count(sourceChunks.begin(), sourceChunks.end(), type) > 0, true) << type;

    for (const QByteArray& source : {jpegSource, pngSource}) {
        const LoadedImage loaded = decodeLoadedImage(source);
        // Shows that the loader saw the planted GPS tags, so their absence after encoding is the
        // encoder's doing.
        ASSERT_EQ(loaded.metadataReport.gpsTagCount, 2);
        for (double scale : {1.0, 0.5}) {
            const QByteArray png = encodeWithoutMetadata(loaded.image, ExportFormat::png(), scale);
            const QByteArray jpeg = encodeWithoutMetadata(loaded.image, ExportFormat::jpeg(0.38), scale);
            expectBarePng(png);
            expectBareJpeg(jpeg);
            for (const QByteArray& out : {png, jpeg}) {
                // Searches the raw bytes, which also finds text outside any known segment.
                // Compressed data, as in zTXt or iCCP chunks, would escape this search;
                // expectBarePng rejects those by type.
                for (const char* needle : {"Secret", "Canon", "Exif", "GPS", "ICC_PROFILE", "adobe", "Photoshop"})
                    EXPECT_FALSE(out.contains(needle)) << needle;
                const LoadedImage again = decodeLoadedImage(out);
                EXPECT_EQ(again.metadataReport, ImageMetadataReport::empty());
                // Orientation 1 means the file asks for no turning. The pixels themselves must
                // therefore be upright, which is why the 64 × 48 source is expected as 48 × 64.
                EXPECT_EQ(again.originalOrientation, 1u);
                // upright: 48 × 64 at full size
                EXPECT_EQ(again.image.size(), scale == 1.0 ? QSize(48, 64) : QSize(24, 32));
            }
        }
    }
    // Text set on the image object itself is not written either.
    QImage tagged = gradientImage(16, 16);
    // Qt's own PNG writer stores such strings as text chunks, so an encoder that handed the image
    // over unchanged would leak them.
    tagged.setText(QStringLiteral("Description"), QStringLiteral("Secret Person"));
    for (const ExportFormat& format : {ExportFormat::png(), ExportFormat::jpeg(0.9)})
        EXPECT_FALSE(encodeWithoutMetadata(tagged, format, 1).contains("Secret"));
}

TEST(ImageEncoder, JpegIsCompositedOnWhite)
{
    // Straight-alpha input hiding red under fully transparent pixels, and a half-covered
    // premultiplied red: neither may show its colour as-is.
    QImage hidden(8, 8, QImage::Format_ARGB32);
    hidden.fill(qRgba(255, 0, 0, 0));
    QImage half = solid(8, 8, QColor(255, 0, 0, 128));
    struct Case {
        QImage image;
        QRgb expected;
    };
    // Red at alpha 128 over white keeps red at 255 and leaves 255 − 128 = 127 for green and blue.
    // Dropping the alpha channel instead would turn the hidden image solid red.
    for (const Case& c : {Case{hidden, qRgb(255, 255, 255)}, Case{half, qRgb(255, 127, 127)}}) {
        const QImage out = QImage::fromData(encodeWithoutMetadata(c.image, ExportFormat::jpeg(0.95), 1));
        ASSERT_FALSE(out.isNull());
        // A pixel from the middle of a flat area; the tolerance of 4 absorbs JPEG loss.
        const QRgb p = out.pixel(4, 4);
        EXPECT_NEAR(qRed(p), qRed(c.expected), 4);
        EXPECT_NEAR(qGreen(p), qGreen(c.expected), 4);
        EXPECT_NEAR(qBlue(p), qBlue(c.expected), 4);
    }
}

TEST(ImageEncoder, JpegQualityIsContinuous)
{
    // The size search relies on quality fractions below one percent changing the output.
    const QImage img = gradientImage(256, 256);
    // Cut to whole percent, 0.380 and 0.385 would both be 38 and give identical files.
    const QByteArray low = encodeWithoutMetadata(img, ExportFormat::jpeg(0.380), 1);
    const QByteArray lowish = encodeWithoutMetadata(img, ExportFormat::jpeg(0.385), 1);
    const QByteArray high = encodeWithoutMetadata(img, ExportFormat::jpeg(0.96), 1);
    EXPECT_NE(low, lowish);
    EXPECT_LT(low.size(), high.size());
    // Out-of-range qualities are held to the ends of the scale rather than failing.
    EXPECT_EQ(encodeWithoutMetadata(img, ExportFormat::jpeg(-3), 1), encodeWithoutMetadata(img, ExportFormat::jpeg(0), 1));
    // Comparing whole files also requires that encoding the same input twice gives the same bytes.
    EXPECT_EQ(encodeWithoutMetadata(img, ExportFormat::jpeg(7), 1), encodeWithoutMetadata(img, ExportFormat::jpeg(1), 1));
}

TEST(ImageEncoder, UnusableInputFailsClearly)
{
    const QImage img = gradientImage(8, 8);
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QImage image;
        double scale;
        PardellaImageError error;
    };
    // The null image has a valid scale, so its error comes from the image alone. NaN needs a case
    // of its own because every ordered comparison with it is false, and a test such as scale <= 0
    // would let it through.
    const std::vector<Case> cases = {
        {"null image", QImage(), 1, PardellaImageError::finalizationFailed},
        {"zero scale", img, 0, PardellaImageError::normalizationFailed},
        {"negative scale", img, -0.5, PardellaImageError::normalizationFailed},
        {"NaN scale", img, std::nan(""), PardellaImageError::normalizationFailed},
        {"infinite scale", img, inf, PardellaImageError::normalizationFailed},
        {"scale past any bitmap", img, 1e7, PardellaImageError::normalizationFailed},
    };
    for (const Case& c : cases)
        for (const ExportFormat& format : {ExportFormat::png(), ExportFormat::jpeg(0.5)})
            EXPECT_EQ(encodeError(c.image, format, c.scale), c.error) << c.name;

    // Wider than JPEG can describe: an error of its own that names the limit, and the next
    // encode works as before; exactly at the limit JPEG still works.
    const QImage tooWide = gradientImage(70000, 1);
    EXPECT_EQ(encodeError(tooWide, ExportFormat::jpeg(0.5), 1), PardellaImageError::exceedsJpegLimit);
    // The limit holds for the height as well: 65501 rows fail although the image is just 2 px
    // wide.
    EXPECT_EQ(encodeError(gradientImage(2, 65501), ExportFormat::jpeg(0.5), 1), PardellaImageError::exceedsJpegLimit);
    EXPECT_EQ(QImage::fromData(encodeWithoutMetadata(gradientImage(65500, 2), ExportFormat::jpeg(0.5), 1)).width(),
              65500);
    // The limit belongs to JPEG alone; the same 70000 px wide image must still encode as PNG.
    EXPECT_FALSE(encodeWithoutMetadata(tooWide, ExportFormat::png(), 1).isEmpty());
    EXPECT_FALSE(encodeWithoutMetadata(img, ExportFormat::jpeg(0.5), 1).isEmpty());
}
