/*
 * Draws barcodes with zxing's writer, passes the page to detectBarcodes and compares payloads and
 * boxes with what was drawn. paintCode reports where the dark pixels went, and toPixels brings a
 * found box into the same pixel coordinates. Boxes are checked for covering the ink, since a bar
 * left outside would stay uncovered, and in the first two tests also for not being much larger.
 * The later tests vary the number of codes, their position and direction, and the polarity.
 */
#include "detection/BarcodeDetector.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QPainter>
#include <gtest/gtest.h>

using namespace pardella;

namespace {

// Paints a code made with zxing's writer at `at` on a white page; returns the symbol's
// rectangle (without the quiet zone) in pixels.
QRect paintCode(QImage& page, ZXing::BarcodeFormat format, const std::string& text, QPoint at, QSize size)
{
    // With no margin, dark pixels belong to the symbol alone. Modules are scaled by whole numbers,
    // so the symbol may not fill the size asked for; its bounds are therefore measured from the
    // bits.
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(0).encode(text, size.width(), size.height());
    QPainter p(&page);
    // Starts inside out, so the first dark bit sets all four bounds.
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (bits.get(x, y)) {
                p.fillRect(at.x() + x, at.y() + y, 1, 1, Qt::black);
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    // Both bounds are inclusive, hence the + 1: columns 3 to 5 are 3 wide.
    return QRect(at.x() + minX, at.y() + minY, maxX - minX + 1, maxY - minY + 1);
}

QImage whitePage(int w, int h)
{
    // One byte per pixel, which lets the tests read and write brightness directly through the scan
    // lines.
    QImage page(w, h, QImage::Format_Grayscale8);
    page.fill(255);
    return page;
}

// The found box (recognition space) in pixels, top-left origin.
QRectF toPixels(const QRectF& box, const QImage& page)
{
    // Recognition space runs from 0 to 1 with y counted upwards from the bottom edge, so the top
    // in pixels is 1 - y - height. On a page 600 high, y 0.25 and height 0.5 give a top of 0.25 *
    // 600 = 150.
    return QRectF(box.x() * page.width(), (1.0 - box.y() - box.height()) * page.height(), box.width() * page.width(),
                  box.height() * page.height());
}

} // namespace

TEST(BarcodeDetector, FindsQrCodeWithPayloadAndTightBox)
{
    QImage page = whitePage(800, 600);
    const QRect drawn = paintCode(page, ZXing::BarcodeFormat::QRCode, "https://example.com/p?id=42", {300, 150}, {240, 240});
    const auto found = detectBarcodes(page);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].payload, QStringLiteral("https://example.com/p?id=42"));
    const QRectF px = toPixels(found[0].box, page);
    // One pixel of tolerance on each side allows for rounding in the scaled box.
    EXPECT_TRUE(px.adjusted(-1, -1, 1, 1).contains(QRectF(drawn))) << px.x() << "," << px.y() << " " << px.width();
    // The upper limit keeps a box as large as the page from passing.
    EXPECT_LT(px.width(), drawn.width() + 20);
}

TEST(BarcodeDetector, LinearCodeBoxCoversAllBarsAlsoWhenTilted)
{
    // The reader reports only the rows it decoded; the box must still cover every bar,
    // also on short and slightly tilted codes.
    struct Case {
        // Degrees, clockwise on the page when positive. The height below is that of the bars in
        // pixels before turning.
        double angle;
        int height;
    } cases[] = {{0, 300}, {0, 40}, {3, 300}, {3, 100}, {8, 300}, {8, 120}, {-5, 200}, {90, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "angle " << c.angle << " height " << c.height);
        QImage code(400, c.height, QImage::Format_Grayscale8);
        code.fill(255);
        paintCode(code, ZXing::BarcodeFormat::EAN13, "5901234123457", {0, 0}, {400, c.height});
        QImage page = whitePage(1000, 1000);
        {
            QPainter p(&page);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // The origin moves to the page centre before the turn, and the 400 wide image is drawn
            // from -200, so the code turns about its own middle.
            p.translate(500, 500);
            p.rotate(c.angle);
            p.drawImage(-200, -c.height / 2, code);
        }
        // The rectangle from paintCode no longer fits after the turn, so the ink is measured on
        // the page. Smoothing leaves grey edges, and pixels darker than 160 count as bars.
        QRect ink;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.constScanLine(y)[x] < 160)
                    ink |= QRect(x, y, 1, 1);

        const auto found = detectBarcodes(page);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].payload, QStringLiteral("5901234123457"));
        const QRectF px = toPixels(found[0].box, page);
        EXPECT_TRUE(px.contains(QRectF(ink))) << "box " << px.x() << "," << px.y() << " " << px.width() << "x"
                                              << px.height() << " ink " << ink.x() << "," << ink.y() << " "
                                              << ink.width() << "x" << ink.height();
        // Allows 24 pixels or 30 percent more than the ink, whichever is larger. Ink 40 high gets
        // 24, as 30 percent would be only 12.
        EXPECT_LT(px.width(), ink.width() + std::max(24.0, 0.3 * ink.width()));
        EXPECT_LT(px.height(), ink.height() + std::max(24.0, 0.3 * ink.height()));
    }
}

TEST(BarcodeDetector, TwoCodesAndAnEmptyPage)
{
    QImage page = whitePage(1000, 500);
    paintCode(page, ZXing::BarcodeFormat::QRCode, "first", {50, 100}, {200, 200});
    paintCode(page, ZXing::BarcodeFormat::QRCode, "second", {600, 100}, {200, 200});
    const auto found = detectBarcodes(page);
    ASSERT_EQ(found.size(), 2u);
    QStringList payloads{*found[0].payload, *found[1].payload};
    // Sorted because the order in which codes are found is not part of the check.
    payloads.sort();
    EXPECT_EQ(payloads, (QStringList{"first", "second"}));

    EXPECT_TRUE(detectBarcodes(whitePage(300, 200)).empty());
    // A null image has no pixels to scan and has to give an empty result too.
    EXPECT_TRUE(detectBarcodes(QImage()).empty());
}

namespace {

// `copies` copies of one Code128 side by side on every row of a `w` x `h` strip.
QImage repeatedCodeStrip(int w, int h, int copies, int gap)
{
    // Each copy gets an equal share of the width left by the gaps: (661 - 20) / 2 = 320 for two
    // copies. One row is enough, as the rows of a linear code are alike. The writer may return
    // more columns than asked for, so copies are placed by the real width and cut off at the right
    // edge.
    const auto bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128)
                          .setMargin(0)
                          .encode(std::string("YT1153941446850"), (w - gap * (copies - 1)) / copies, 1);
    QImage strip = whitePage(w, h);
    for (int c = 0; c < copies; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < bits.width() && c * (bits.width() + gap) + x < w; ++x)
                if (bits.get(x, 0))
                    strip.scanLine(y)[c * (bits.width() + gap) + x] = 0;
    return strip;
}

} // namespace

TEST(BarcodeDetector, RowsHoldingACodeTwiceAreReadWithoutAborting)
{
    // Thin strips of bars and labels whose rows hold the same code twice once made the
    // reader abort the whole process.
    struct Case {
        int w, h, copies, gap;
    } cases[] = {{661, 3, 1, 0}, {661, 3, 2, 20}, {1322, 3, 2, 0}, {661, 40, 2, 20}, {900, 100, 2, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " copies " << c.copies);
        const QImage strip = repeatedCodeStrip(c.w, c.h, c.copies, c.gap);
        const auto found = detectBarcodes(strip);
        ASSERT_FALSE(found.empty());
        // One result for both copies or one for each is accepted, as long as the boxes together
        // cover the ink.
        QRectF all;
        for (const auto& f : found) {
            EXPECT_EQ(f.payload, QStringLiteral("YT1153941446850"));
            all |= toPixels(f.box, strip);
        }
        QRect ink;
        // All rows of the strip are the same, so row 0 stands for the full height.
        for (int x = 0; x < strip.width(); ++x)
            if (strip.constScanLine(0)[x] == 0)
                ink |= QRect(x, 0, 1, strip.height());
        EXPECT_TRUE(all.adjusted(-1, -1, 1, 1).contains(QRectF(ink)))
            << "every copy is covered: " << all.left() << "-" << all.right() << " ink " << ink.left() << "-"
            << ink.right();
    }
}

TEST(BarcodeDetector, CodesSideBySideNearTheEdgesAndUprightAreAllRead)
{
    QImage page = whitePage(1400, 1800);
    // This code and the next share their rows, 10 pixels below the top edge. The third ends at
    // 1720 + 70 = 1790, 10 pixels above the bottom.
    paintCode(page, ZXing::BarcodeFormat::Code128, "LEFT-0001", {40, 10}, {560, 60});
    paintCode(page, ZXing::BarcodeFormat::Code128, "RIGHT-0002", {760, 10}, {560, 60});
    paintCode(page, ZXing::BarcodeFormat::EAN13, "5901234123457", {450, 1720}, {400, 70});
    QImage upright(400, 90, QImage::Format_Grayscale8);
    upright.fill(255);
    paintCode(upright, ZXing::BarcodeFormat::Code128, "UP-77", {0, 0}, {400, 90});
    {
        QPainter p(&page);
        // After a quarter turn the image's width runs down the page and its height to the left, so
        // the code fills x 1210 to 1300 and y 700 to 1100.
        p.translate(1300, 700);
        p.rotate(90);
        p.drawImage(0, 0, upright);
    }
    QStringList payloads;
    for (const auto& f : detectBarcodes(page))
        payloads << f.payload.value_or(QString());
    payloads.sort();
    EXPECT_EQ(payloads, (QStringList{"5901234123457", "LEFT-0001", "RIGHT-0002", "UP-77"}));
}

TEST(BarcodeDetector, LightOnDarkCodesAreFoundOnceInEitherPolarity)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "light on dark" : "dark on light");
        QImage page = whitePage(1000, 600);
        paintCode(page, ZXing::BarcodeFormat::QRCode, "https://example.com/u/7", {80, 120}, {300, 300});
        const QRect ean = paintCode(page, ZXing::BarcodeFormat::EAN13, "5901234123457", {500, 200}, {400, 150});
        // Inverting changes no positions, so the rectangle taken before it still holds.
        if (dark)
            page.invertPixels();
        const auto found = detectBarcodes(page);
        // Exactly two: a code must not be reported a second time for the other polarity.
        ASSERT_EQ(found.size(), 2u);
        QStringList payloads{found[0].payload.value_or(QString()), found[1].payload.value_or(QString())};
        payloads.sort();
        EXPECT_EQ(payloads, (QStringList{"5901234123457", "https://example.com/u/7"}));
        for (const auto& f : found) {
            // The box is picked by payload, since the results may come in either order.
            if (f.payload == QStringLiteral("5901234123457")) {
                EXPECT_TRUE(toPixels(f.box, page).adjusted(-1, -1, 1, 1).contains(QRectF(ean)));
            }
        }
    }
}
