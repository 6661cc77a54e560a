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

TEST(BarcodeDetector, Ean13BoxCoversTheBarsNotOnlyTheScanLine)
{
    QImage page = whitePage(900, 600);
    const QRect drawn = paintCode(page, ZXing::BarcodeFormat::EAN13, "5901234123457", {200, 150}, {400, 300});
    const auto found = detectBarcodes(page);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].payload, QStringLiteral("5901234123457"));
    const QRectF px = toPixels(found[0].box, page);
    const QRectF covered = px.intersected(QRectF(drawn));
    EXPECT_GE(covered.height(), 0.98 * drawn.height()) << "box " << px.y() << "+" << px.height();
    EXPECT_GE(covered.width(), 0.98 * drawn.width());
    EXPECT_LT(px.height(), drawn.height() + 20);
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
