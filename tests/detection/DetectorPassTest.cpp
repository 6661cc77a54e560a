/*
 * Runs the whole detector on images drawn in memory and checks what it covers, what it returns and
 * how it fails. Page draws text and codes and keeps a separate ink mask for each private piece;
 * expectCovered then compares those masks with the detected regions pixel by pixel. The coverage
 * tests call detectRegions, while most of the others call makeSnapshot to look at barcodes, empty
 * results and errors. One test changes an environment variable of the process and has to put it
 * back before later tests run.
 */
#include "detection/SensitiveDetector.h"

#include "Fixtures.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <gtest/gtest.h>

#include <future>
#include <set>

using namespace pardella;

namespace {

// A page drawn piece by piece, so that the ink of each private piece is known exactly.
class Page {
public:
    // The transform applies to text only; fill and code work in plain image pixels. Without an
    // argument it is the identity.
    Page(int w, int h, QTransform transform = {}) : image_(w, h, QImage::Format_ARGB32_Premultiplied), transform_(transform)
    {
        image_.fill(Qt::white);
        font_.setFamily(QStringLiteral("Noto Sans CJK SC"));
        font_.setPixelSize(36);
    }

    // Leaves the masks alone, so filling over text that was already drawn would hide it while
    // expectCovered still demands its ink.
    void fill(const QRectF& area, QColor colour)
    {
        QPainter p(&image_);
        p.fillRect(area, colour);
    }
    // The page as a messenger resends it: recompressed as JPEG.
    void recompress(int quality)
    {
        // Belongs after the last drawing call, so that everything on the page gets the compression
        // artefacts. The image keeps its size, so the masks, which are not compressed, still line
        // up with it.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image_.save(&buffer, "JPEG", quality);
        image_ = QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    void setFont(const QString& family, int px)
    {
        font_.setFamily(family);
        font_.setPixelSize(px);
    }
    void setColours(QColor background, QColor ink)
    {
        // Paints over the whole page, so it must come before any other drawing.
        image_.fill(background);
        ink_ = ink;
    }

    // Draws `pieces` one after the other from (x, baseline); pieces marked secret are
    // remembered with their ink.
    void line(double x, double baseline, const std::vector<std::pair<QString, bool>>& pieces)
    {
        // Measures without the transform, and x advances along the untransformed line. The
        // painters then apply the same transform to the page and to the mask, so the pieces stay
        // in line on a tilted page too.
        const QFontMetricsF fm(font_);
        for (const auto& [text, secret] : pieces) {
            QPainter p(&image_);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(transform_);
            p.setFont(font_);
            p.setPen(ink_);
            p.drawText(QPointF(x, baseline), text);
            if (secret) {
                // The mask is white with black text whatever the colours of the page, so its ink
                // can be told apart even on a dark background. Font, position, transform and
                // antialiasing must match the drawing above, or the mask would mark the wrong
                // pixels.
                QImage mask(image_.size(), QImage::Format_Grayscale8);
                mask.fill(255);
                QPainter m(&mask);
                m.setRenderHint(QPainter::Antialiasing);
                m.setTransform(transform_);
                m.setFont(font_);
                m.setPen(Qt::black);
                m.drawText(QPointF(x, baseline), text);
                // The painter must let go of the mask before the image is moved into the list.
                m.end();
                secrets_.push_back({text, std::move(mask)});
            }
            x += fm.horizontalAdvance(text);
        }
    }

    void code(ZXing::BarcodeFormat format, const std::string& text, QPoint at, QSize size)
    {
        // The writer adds no margin of its own, and only dark modules are painted, so the page
        // around and beneath the code has to be light already. The loops use the size of the
        // returned matrix, not the requested one.
        const auto bits = ZXing::MultiFormatWriter(format).setMargin(0).encode(text, size.width(), size.height());
        QPainter p(&image_);
        for (int y = 0; y < bits.height(); ++y)
            for (int x = 0; x < bits.width(); ++x)
                if (bits.get(x, y))
                    p.fillRect(at.x() + x, at.y() + y, 1, 1, Qt::black);
    }

    const QImage& image() const { return image_; }

    // Ink pixels of each secret piece that no region covers.
    void expectCovered(const std::vector<RedactionRegion>& regions) const
    {
        const int W = image_.width(), H = image_.height();
        for (const auto& [text, mask] : secrets_) {
            int ink = 0, uncovered = 0;
            for (int y = 0; y < H; ++y) {
                const uchar* row = mask.constScanLine(y);
                for (int x = 0; x < W; ++x) {
                    // Anything darker than pure white counts as ink, which takes in the faint
                    // antialiased rim of a glyph.
                    if (row[x] == 255)
                        continue;
                    ++ink;
                    // Regions are in fractions of the image, so the pixel's centre is converted: x
                    // = 0 on a page 1600 wide becomes 0.5 / 1600.
                    const QPointF centre((x + 0.5) / W, (y + 0.5) / H);
                    const bool covered = std::any_of(regions.begin(), regions.end(), [&](const RedactionRegion& r) {
                        return r.normalizedRect.contains(centre);
                    });
                    uncovered += !covered;
                }
            }
            // Without this check a piece that left no ink, for example one drawn off the page,
            // would pass with nothing uncovered.
            EXPECT_GT(ink, 50) << text.toStdString();
            EXPECT_EQ(uncovered, 0) << text.toStdString() << ": " << uncovered << " of " << ink << " ink pixels";
        }
    }

private:
    QImage image_;
    QTransform transform_;
    QFont font_;
    QColor ink_ = Qt::black;
    std::vector<std::pair<QString, QImage>> secrets_;
};

RecognitionSettings chinese()
{
    RecognitionSettings s;
    s.preferredLanguages = QStringList{QStringLiteral("zh-CN")};
    return s;
}

} // namespace

TEST(DetectorPass, PrivateTextOnARenderedPageIsFullyCovered)
{
    Page page(1600, 1000);
    page.line(80, 120, {{"手机号码：", false}, {"13800138000", true}});
    page.line(80, 260, {{"公民身份号码 ", false}, {"11010519491231002X", true}});
    page.line(80, 400, {{"Email: ", false}, {"alice@example.com", true}});
    page.line(80, 540, {{"姓名", false}});
    // The name stands far from its label on the same baseline, so only the label's position marks
    // it as private.
    page.line(600, 540, {{"张三", true}});
    page.line(80, 680, {{"今天下午三点开会，记得带资料。", false}});

    const auto regions = SensitiveDetector::detectRegions(page.image(), DetectionOptions{defaultEnabledCategories(), {}},
                                                          chinese());
    page.expectCovered(regions);
    std::set<SensitiveCategory> found;
    // Coverage alone would also pass if one huge region hid the page, so the categories and the
    // number of regions are checked too. Four private pieces leave room for one extra region.
    for (const auto& r : regions)
        found.insert(r.source.category);
    for (SensitiveCategory c : {SensitiveCategory::phone, SensitiveCategory::idCard, SensitiveCategory::email,
                                SensitiveCategory::contactAndOrder})
        EXPECT_TRUE(found.count(c)) << rawValue(c);
    // The meeting line holds nothing private.
    EXPECT_LE(regions.size(), 5u);
}

TEST(DetectorPass, ValuesAfterLabelsOnATiltedPhotoAreCoveredToTheirLastInkPixel)
{
    // A page photographed 3 degrees off, every anti-aliased pixel of each value counted.
    QTransform tilt;
    // Qt applies the last call first: the page centre moves to the origin, the page turns, and the
    // centre moves back. A negative angle turns anticlockwise. A value 400 pixels wide then climbs
    // about 400 * sin 3° = 21 pixels, which its upright region has to take in.
    tilt.translate(800, 500);
    tilt.rotate(-3);
    tilt.translate(-800, -500);
    Page page(1600, 1000, tilt);
    page.line(120, 200, {{"手机号码：", false}, {"13800138000", true}});
    page.line(120, 340, {{"Email: ", false}, {"alice@example.com", true}});
    page.line(120, 480, {{"公民身份号码 ", false}, {"11010519491231002X", true}});
    page.line(120, 620, {{"订单号：", false}, {"DD20240518001", true}});
    page.expectCovered(SensitiveDetector::detectRegions(page.image(), DetectionOptions{defaultEnabledCategories(), {}},
                                                        chinese()));
}

TEST(DetectorPass, ACardNumberWrappedInAChatBubbleIsCoveredOnBothLines)
{
    // A dark-mode phone screenshot: the bubble's edge leaves the card number's last digit
    // alone on the next row, where the detector sees too little to find a line.
    Page page(780, 1688);
    page.setColours(QColor("#0B141A"), QColor("#E9EDEF"));
    page.fill(QRectF(20, 645, 640, 110), QColor("#202C33"));
    page.fill(QRectF(20, 860, 300, 60), QColor("#202C33"));
    page.setFont(QStringLiteral("DejaVu Sans"), 30);
    // The 15 digits on this row fail Luhn, with a sum of 52; with the 7 of the next row the number
    // has 16 digits and the sum 60. The card can therefore be recognised only by joining both
    // rows.
    page.line(36, 680, {{"钱转这张卡就行 ", false}, {"6217 0585 5461 252", true}});
    page.line(36, 724, {{"7", true}});
    page.line(36, 900, {{"好的，收到", false}});
    page.recompress(50);
    page.expectCovered(SensitiveDetector::detectRegions(page.image(), DetectionOptions{defaultEnabledCategories(), {}},
                                                        chinese()));
}

TEST(DetectorPass, SnapshotHoldsBarcodesBeforeTextFreeSuccess)
{
    Page page(1400, 700);
    page.code(ZXing::BarcodeFormat::QRCode, "https://example.com/p?id=42", {100, 100}, {240, 240});
    page.code(ZXing::BarcodeFormat::EAN13, "5901234123457", {600, 120}, {400, 300});
    const DetectionSnapshot s = SensitiveDetector::makeSnapshot(page.image(), chinese());
    ASSERT_EQ(s.nonText.size(), 2u);
    QStringList previews;
    for (const auto& r : s.nonText) {
        EXPECT_EQ(r.source.category, SensitiveCategory::barcode);
        previews << r.source.preview;
    }
    // Sorting keeps the test independent of the order in which the codes are found.
    previews.sort();
    EXPECT_EQ(previews, (QStringList{"5901234123457", "https://example.com/p?id=42"}));

    const auto candidates = SensitiveDetector::makeCandidates(DetectionOptions{{SensitiveCategory::barcode}, {}}, s);
    ASSERT_EQ(candidates.size(), 2u);
    for (const auto& c : candidates)
        EXPECT_TRUE(c.key == "nontext:0" || c.key == "nontext:1");

    // An image with nothing on it is a success with an empty snapshot, while a null image is an
    // error.
    QImage blank(800, 600, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    const DetectionSnapshot empty = SensitiveDetector::makeSnapshot(blank, chinese());
    EXPECT_TRUE(empty.observations.empty());
    EXPECT_TRUE(empty.nonText.empty());

    EXPECT_THROW(SensitiveDetector::makeSnapshot(QImage(), chinese()), DetectionError);
}

TEST(DetectorPass, FailsAsAWholeWhenTextDataIsMissing)
{
    Page page(800, 500);
    page.code(ZXing::BarcodeFormat::QRCode, "found but not returned", {100, 100}, {200, 200});
    page.line(400, 200, {{"13800138000", true}});
    pardella::testing::TempDir empty;
    // The variable tells Tesseract where its language data lies. It holds for the whole process,
    // so the old value is kept for restoring.
    const QByteArray saved = qgetenv("TESSDATA_PREFIX");
    qputenv("TESSDATA_PREFIX", empty.path().toLocal8Bit());
    // EXPECT_THROW lets the test go on after a failure, so the variable is restored in that case
    // too. The barcode on the page must not come back as a partial result.
    EXPECT_THROW(SensitiveDetector::makeSnapshot(page.image(), chinese()), DetectionError);
    EXPECT_THROW(SensitiveDetector::detectRegions(page.image(), DetectionOptions{defaultEnabledCategories(), {}},
                                                  chinese()),
                 DetectionError);
    // An unset variable and an empty one both read as empty here, and both end up unset.
    if (saved.isEmpty())
        qunsetenv("TESSDATA_PREFIX");
    else
        qputenv("TESSDATA_PREFIX", saved);
    // The same page succeeds once the data is back, which shows that the missing data caused the
    // errors and not the page.
    EXPECT_EQ(SensitiveDetector::makeSnapshot(page.image(), chinese()).nonText.size(), 1u);
}

TEST(DetectorPass, ThinImagesAreAnEmptySuccess)
{
    // 32768 x 100 (the shape of a 35-byte GIF) and 1 x 65500 once failed the whole pass.
    for (QSize size : {QSize(32768, 100), QSize(1, 65500)}) {
        QImage thin(size, QImage::Format_ARGB32_Premultiplied);
        thin.fill(Qt::white);
        // An exception here would fail the test, so reaching the next line already shows that the
        // pass succeeded.
        const DetectionSnapshot s = SensitiveDetector::makeSnapshot(thin, chinese());
        EXPECT_TRUE(s.observations.empty() && s.nonText.empty()) << size.width() << "x" << size.height();
    }
}

TEST(DetectorPass, MissingTextModelsFailThePassNamingThem)
{
    Page page(800, 500);
    page.code(ZXing::BarcodeFormat::QRCode, "found but not returned", {100, 100}, {200, 200});
    pardella::testing::TempDir empty;
    RecognitionSettings settings = chinese();
    // The folder is set for this call only, so nothing needs restoring afterwards.
    settings.textModelFolder = empty.path();
    // The message is examined as well as the type, hence the try block: the error has to name the
    // missing model file. Without an exception the ADD_FAILURE is reached.
    try {
        SensitiveDetector::makeSnapshot(page.image(), settings);
        ADD_FAILURE() << "no error without the text models";
    } catch (const DetectionError& e) {
        EXPECT_TRUE(e.message().contains("ch_PP-OCRv4_det_infer.onnx")) << e.what();
    }
}

TEST(DetectorPass, SeveralPassesAtOnceGiveTheirOwnResults)
{
    std::vector<QImage> pages;
    for (int i = 0; i < 4; ++i) {
        Page page(700, 400);
        // Each page has its own text and its own code position, so a result that slipped from one
        // pass into another would show.
        page.code(ZXing::BarcodeFormat::QRCode, "page " + std::to_string(i), {60 + 40 * i, 80}, {200, 200});
        pages.push_back(page.image());
    }
    // Declared after the pages on purpose or not, the order matters: the tasks hold references to
    // the images, and on an early return the futures are destroyed first, each waiting for its
    // task. The list of pages must not grow once the tasks run.
    std::vector<std::future<DetectionSnapshot>> runs;
    // The async policy forces separate threads; the default policy could put the work off until
    // get() and run the passes one by one.
    for (const QImage& img : pages)
        runs.push_back(std::async(std::launch::async, [&img] { return SensitiveDetector::makeSnapshot(img, chinese()); }));
    for (size_t i = 0; i < runs.size(); ++i) {
        const DetectionSnapshot s = runs[i].get();
        ASSERT_EQ(s.nonText.size(), 1u);
        EXPECT_EQ(s.nonText[0].source.preview, QStringLiteral("page %1").arg(i));
    }
}
