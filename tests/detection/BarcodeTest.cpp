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
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(0).encode(text, size.width(), size.height());
    QPainter p(&page);
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (bits.get(x, y)) {
                p.fillRect(at.x() + x, at.y() + y, 1, 1, Qt::black);
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    return QRect(at.x() + minX, at.y() + minY, maxX - minX + 1, maxY - minY + 1);
}

QImage whitePage(int w, int h)
{
    QImage page(w, h, QImage::Format_Grayscale8);
    page.fill(255);
    return page;
}

// The found box (recognition space) in pixels, top-left origin.
QRectF toPixels(const QRectF& box, const QImage& page)
{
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
    EXPECT_TRUE(px.adjusted(-1, -1, 1, 1).contains(QRectF(drawn))) << px.x() << "," << px.y() << " " << px.width();
    EXPECT_LT(px.width(), drawn.width() + 20);
}

TEST(BarcodeDetector, LinearCodeBoxCoversAllBarsAlsoWhenTilted)
{
    // The reader reports only the rows it decoded; the box must still cover every bar,
    // also on short and slightly tilted codes.
    struct Case {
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
            p.translate(500, 500);
            p.rotate(c.angle);
            p.drawImage(-200, -c.height / 2, code);
        }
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
    payloads.sort();
    EXPECT_EQ(payloads, (QStringList{"first", "second"}));

    EXPECT_TRUE(detectBarcodes(whitePage(300, 200)).empty());
    EXPECT_TRUE(detectBarcodes(QImage()).empty());
}
