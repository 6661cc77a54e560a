/*
 * Checks the card-sheet code from the bottom up: one side is first shrunk to a longest-side bound
 * and turned, then two sides are placed and drawn on a white page. The composition cases compute
 * placement from prepared sizes first, then compose the same two cards from their unprepared
 * images and probe single pixels, so geometry and drawing are checked against one set of expected
 * rectangles. Cards are flat colours, which lets a single pixel tell which side, or the bare page,
 * lies at a point. The last test covers the layouts' raw strings and titles.
 */
#include "sheets/IDSheetComposer.h"

#include "imaging/ImageLoader.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace pardella {
namespace {

// The format can be overridden so that a test can tell an untouched input from a converted one. A
// new QImage has uninitialised pixels, so the fill is what makes the colour reliable.
QImage solidCard(int w, int h, QColor colour, QImage::Format format = canonicalFormat)
{
    QImage img(w, h, format);
    img.fill(colour);
    return img;
}

QImage prepared(QSize size, int rotation, int maxSide)
{
    return prepareCardSide(solidCard(size.width(), size.height(), Qt::red), rotation, maxSide);
}

// Scaling multiplies both sides by maxSide / longest side and drops the fraction: 4000 × 10 at
// 1800 has factor 0.45, so 4.5 becomes 4. The expected sizes also fix the order of the axes after
// a turn, with angles outside 0 to 359 wrapped round: 450 acts as 90 and -90 as 270.
TEST(PrepareCardSide, ShrinksByTruncationAndTurnsToTheExpectedSize)
{
    struct Case {
        QSize input;
        int rotation;
        int maxSide;
        QSize expected;
    };
    const Case cases[] = {
        {{4000, 10}, 0, 1800, {1800, 4}},
        {{5000, 1}, 0, 1800, {1800, 1}},      // never 0 pixels high
        {{1, 5000}, 0, 1800, {1, 1800}},
        {{2232, 1240}, 0, 1800, {1800, 1000}}, // 1240 · (1800 / 2232) is 999.99... in floating point
        {{2270, 1135}, 0, 1800, {1800, 900}},
        {{1000, 630}, -90, 360, {226, 360}},   // 226.8 truncated, then 270° clockwise
        {{1000, 630}, 450, 360, {226, 360}},
        {{1000, 630}, 180, 360, {360, 226}},
        {{1000, 630}, 90, 1000, {630, 1000}},  // fits exactly: not scaled, only turned
        {{1000, 630}, 33, 360, {360, 226}},    // a free angle keeps the canvas size
        {{1000, 630}, -1, 2000, {1000, 630}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input.width() << "x" << c.input.height() << " rot " << c.rotation
                                        << " max " << c.maxSide);
        const QImage out = prepared(c.input, c.rotation, c.maxSide);
        EXPECT_EQ(out.size(), c.expected);
        EXPECT_EQ(out.format(), canonicalFormat);
    }
}

TEST(PrepareCardSide, ReturnsTheInputItselfWhenItFitsAndIsNotTurned)
{
    // Full turns in either direction count as no turn. The width equals the bound of 300, so the
    // limit itself still fits. Equal cache keys mean that the result shares the input's pixel
    // data, and RGB32 survives because this path does no conversion.
    for (int rotation : {0, 360, -360, 720}) {
        const QImage input = solidCard(300, 200, Qt::green, QImage::Format_RGB32);
        const QImage out = prepareCardSide(input, rotation, 300);
        EXPECT_EQ(out.cacheKey(), input.cacheKey()) << rotation;
        EXPECT_EQ(out.format(), QImage::Format_RGB32);
    }
}

TEST(PrepareCardSide, QuarterTurnsMovePixelsClockwise)
{
    // 3 × 2 input with a distinct colour per pixel.
    QImage input(3, 2, canonicalFormat);
    // Red encodes the column (10, 50, 90) and green the row (20, 120), so a pixel that lands in
    // the wrong place can't match by chance.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            input.setPixelColor(x, y, QColor(40 * x + 10, 100 * y + 20, 77));
    const int W = 3;
    const int H = 2;

    struct Case {
        int rotation;
        QSize size;
        std::function<QPoint(int, int)> source; // output (x, y) -> input pixel
    };
    // Each lambda maps backwards, from output to input. At 90° the output is 2 × 3, and its pixel
    // (1, 0) comes from input (0, 2 - 1 - 1) = (0, 0).
    const auto r90 = [&](int x, int y) { return QPoint(y, H - 1 - x); };
    const auto r180 = [&](int x, int y) { return QPoint(W - 1 - x, H - 1 - y); };
    const auto r270 = [&](int x, int y) { return QPoint(W - 1 - y, x); };
    const Case cases[] = {
        {90, {2, 3}, r90}, {180, {3, 2}, r180}, {270, {2, 3}, r270}, {-90, {2, 3}, r270}, {450, {2, 3}, r90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        const QImage out = prepareCardSide(input, c.rotation, 100);
        // Has to stop the test on failure: with a wrong output size the loops below would ask for
        // input pixels outside the 3 × 2 image.
        ASSERT_EQ(out.size(), c.size);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                EXPECT_EQ(out.pixel(x, y), input.pixel(c.source(x, y))) << x << "," << y;
    }
    // The input's top-left pixel ends in the output's top-right corner at 90°.
    EXPECT_EQ(prepareCardSide(input, 90, 100).pixel(1, 0), input.pixel(0, 0));
}

// Grey level of a page pixel.
int grey(const QImage& page, double x, double y) { return qGray(page.pixel(int(x), int(y))); }

TEST(ComposeIDSheet, PlacesBothSidesAsTheLayoutsPrescribe)
{
    // Shrink factor for two portrait cards on A4. At width 1250 each is 1984 high, together 3968,
    // but the page leaves only 2339 - 2 · 150 - 100 = 1939. Both cards take the same factor, which
    // makes each 969.5 high.
    const double v = 1939.0 / 3968.0;
    const double tallW = 1250 * v;
    const double tallH = 1984 * v;
    struct Case {
        const char* name;
        IDSheetLayout layout;
        QSize front;
        QSize back;
        int maxWidth;
        QSize page;
        QRectF frontRect;
        QRectF backRect;
    };
    // Landscape cards on A4 are 1250 wide and 787 high (787.5 truncated). With the gap of 100 the
    // pair is 1674 high, so it starts at (2339 - 1674) / 2 = 332.5. The compact page puts 48
    // around and between the cards: 900 + 2 · 48 = 996 wide and 3 · 48 + 2 · 567 = 1278 high.
    const Case cases[] = {
        {"a4 landscape cards", IDSheetLayout::a4PrintPortrait, {1000, 630}, {1000, 630}, 2400, {1654, 2339},
         {202, 332.5, 1250, 787}, {202, 1219.5, 1250, 787}},
        {"a4 portrait cards shrink together", IDSheetLayout::a4PrintPortrait, {630, 1000}, {630, 1000}, 2400,
         {1654, 2339}, {(1654 - tallW) / 2, 150, tallW, tallH}, {(1654 - tallW) / 2, 150 + tallH + 100, tallW, tallH}},
        // A small bound only shrinks the prepared sides (to 200 × 126); the page stays A4.
        {"a4 with a small bound", IDSheetLayout::a4PrintPortrait, {1000, 630}, {1000, 630}, 100, {1654, 2339},
         {202, 332.5, 1250, 787}, {202, 1219.5, 1250, 787}},
        {"compact preview", IDSheetLayout::compactVertical, {1000, 630}, {1000, 630}, 900, {996, 1278},
         {48, 48, 900, 567}, {48, 663, 900, 567}},
        {"compact widens the narrower side", IDSheetLayout::compactVertical, {800, 500}, {1200, 760}, 2400,
         {1296, 1654}, {48, 48, 1200, 750}, {48, 846, 1200, 760}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sides are prepared at twice the maximum width, and placement works from those truncated
        // sizes rather than from the originals.
        const int bound = 2 * c.maxWidth;
        const IDSheetPlacement placement =
            idSheetPlacement(c.layout, prepared(c.front, 0, bound).size(), prepared(c.back, 0, bound).size(),
                             c.maxWidth);
        EXPECT_EQ(placement.pageWidth, c.page.width());
        EXPECT_EQ(placement.pageHeight, c.page.height());
        for (auto [got, want] : {std::pair{placement.front, c.frontRect}, std::pair{placement.back, c.backRect}}) {
            EXPECT_NEAR(got.x(), want.x(), 1e-9);
            EXPECT_NEAR(got.y(), want.y(), 1e-9);
            EXPECT_NEAR(got.width(), want.width(), 1e-9);
            EXPECT_NEAR(got.height(), want.height(), 1e-9);
        }

        const QImage page = composeIDSheet(solidCard(c.front.width(), c.front.height(), Qt::red),
                                           solidCard(c.back.width(), c.back.height(), Qt::blue), 0, 0, c.layout,
                                           c.maxWidth);
        ASSERT_EQ(page.size(), c.page);
        EXPECT_EQ(page.format(), canonicalFormat);
        EXPECT_EQ(page.pixelColor(c.frontRect.center().toPoint()), QColor(Qt::red));
        EXPECT_EQ(page.pixelColor(c.backRect.center().toPoint()), QColor(Qt::blue));
        // Halfway between the cards, where neither card nor outline reaches; for the first case y
        // is (1119.5 + 1219.5) / 2 = 1169.5.
        const double gapY = (c.frontRect.bottom() + c.backRect.top()) / 2;
        EXPECT_EQ(page.pixelColor(int(c.frontRect.center().x()), int(gapY)), QColor(Qt::white));
        EXPECT_EQ(page.pixelColor(2, 2), QColor(Qt::white));
        // The 2-px outline is centred on the edge: the pixel just left of an integer edge is grey 0.83.
        if (c.frontRect.x() == std::floor(c.frontRect.x())) {
            // One pixel of the outline lies outside the card, and 0.83 · 255 is about 212. Three
            // pixels out the page is white again. The portrait A4 cards start at a fractional x,
            // where the outline would be spread over neighbouring pixels, so they skip this check.
            EXPECT_NEAR(grey(page, c.frontRect.x() - 1, c.frontRect.center().y()), 212, 2);
            EXPECT_EQ(grey(page, c.frontRect.x() - 3, c.frontRect.center().y()), 255);
        }
    }
}

TEST(ComposeIDSheet, TurnsEachSideBeforePlacingIt)
{
    // A portrait photo turned by 90° is placed as a landscape card.
    QImage portrait = solidCard(630, 1000, Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 630; ++x)
            portrait.setPixelColor(x, y, Qt::green); // top band
    // The turned front is 1000 × 630, drawn at 900 × 567. Its band of 100 pixels becomes 90 wide,
    // so a probe 20 pixels from the right edge falls well inside it.
    const QImage page = composeIDSheet(portrait, solidCard(1000, 630, Qt::blue), 90, 0,
                                       IDSheetLayout::compactVertical, 900);
    ASSERT_EQ(page.size(), QSize(996, 1278));
    // After a clockwise quarter turn the top band is on the right of the front card.
    EXPECT_EQ(page.pixelColor(48 + 900 - 20, 48 + 283), QColor(Qt::green));
    EXPECT_EQ(page.pixelColor(48 + 20, 48 + 283), QColor(Qt::red));
}

TEST(ComposeIDSheet, TransparentPartsShowTheWhitePage)
{
    const QImage page = composeIDSheet(solidCard(100, 60, Qt::transparent), solidCard(100, 60, Qt::blue), 0, 0,
                                       IDSheetLayout::compactVertical, 100);
    // Centre of the front card: 48 + 50 and 48 + 30.
    EXPECT_EQ(page.pixelColor(98, 78), QColor(Qt::white));
}

TEST(ComposeIDSheet, RefusesPagesTooTallToDraw)
{
    struct Case {
        QSize front;
        QSize back;
        int maxWidth;
    };
    // The narrow side is widened to the other's width and grows in height by the same factor. In
    // the second case 1 × 256 becomes 128 × 32768, and 1 for the back plus 3 · 48 of margins gives
    // 32,913. Neither input is shrunk first, since the longest side equals twice maxWidth.
    const Case cases[] = {
        {{1, 4800}, {2400, 10}, 2400}, // an 11,520,000 px high page
        {{1, 256}, {128, 1}, 128},     // 32,913 px: just past the limit
    };
    for (const Case& c : cases) {
        try {
            composeIDSheet(solidCard(c.front.width(), c.front.height(), Qt::red),
                           solidCard(c.back.width(), c.back.height(), Qt::blue), 0, 0,
                           IDSheetLayout::compactVertical, c.maxWidth);
            ADD_FAILURE() << "no error for " << c.front.height();
        } catch (const IDSheetFailure& e) {
            EXPECT_EQ(e.code(), IDSheetError::contextCreationFailed);
        }
    }
}

TEST(IDSheetLayout, RawValuesAndTitles)
{
    EXPECT_EQ(rawValue(IDSheetLayout::a4PrintPortrait), "a4PrintPortrait");
    EXPECT_EQ(idSheetLayoutFromRaw("compactVertical"), IDSheetLayout::compactVertical);
    // An unknown string gives an empty optional rather than a default layout.
    EXPECT_EQ(idSheetLayoutFromRaw("A4"), std::nullopt);
    EXPECT_EQ(title(IDSheetLayout::a4PrintPortrait), QStringLiteral("标准 A4 打印页"));
    EXPECT_EQ(title(IDSheetLayout::compactVertical), QStringLiteral("紧凑单图长页"));
}

} // namespace
} // namespace pardella
