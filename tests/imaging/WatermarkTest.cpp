#include "RenderFixtures.h"

#include "imaging/Watermark.h"

#include <QFontDatabase>
#include <QPolygonF>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pardella;
using namespace pardella::testing;

namespace {

WatermarkConfig enabled(QString text = QStringLiteral("仅用于业务办理，他用无效"))
{
    WatermarkConfig c;
    c.isEnabled = true;
    c.text = std::move(text);
    return c;
}

// How sharply the ink of a tiled watermark lines up along the direction `degrees` (as seen
// on screen, y down, positive turning clockwise): the share of empty bins when the ink is
// projected onto the normal of that direction. Rows along the direction leave wide gaps.
double emptyShareAcross(const QImage& img, QRgb background, double degrees)
{
    const double a = degrees * M_PI / 180;
    const double nx = -std::sin(a), ny = std::cos(a);
    const int bins = int(std::ceil(std::hypot(img.width(), img.height()))) + 2;
    std::vector<int> hist(size_t(bins), 0);
    const double offset = bins / 2.0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != background)
                ++hist[size_t(int((x - img.width() / 2.0) * nx + (y - img.height() / 2.0) * ny + offset))];
    // Only bins that a line through the image can reach count.
    int empty = 0, reachable = 0;
    for (int b = 0; b < bins; ++b) {
        const double t = b - offset;
        if (std::abs(t) > std::min(img.width(), img.height()) / 2.0 - 2)
            continue;
        ++reachable;
        empty += hist[size_t(b)] == 0;
    }
    return double(empty) / reachable;
}

} // namespace

TEST(Watermark, TextIsTrimmedAndGetsTheDate)
{
    const QDate date(2027, 1, 5);
    WatermarkConfig blank = enabled(QStringLiteral("  \n "));
    EXPECT_TRUE(watermarkText(blank, date).isEmpty());
    WatermarkConfig off = enabled();
    off.isEnabled = false;
    EXPECT_TRUE(watermarkText(off, date).isEmpty());
    EXPECT_EQ(watermarkText(enabled(QStringLiteral("  仅供核验 \t\n")), date), QStringLiteral("仅供核验 2027-01-05"));
    WatermarkConfig noDate = enabled(QStringLiteral(" A "));
    noDate.appendCurrentDate = false;
    EXPECT_EQ(watermarkText(noDate, date), QStringLiteral("A"));
}

TEST(Watermark, FontSizeScalesWithTheShorterSide)
{
    struct Case {
        int w, h;
        double size, expected;
    } cases[] = {{1200, 1600, 60, 60}, {2400, 3200, 60, 120}, {500, 800, 60, 30}, {600, 300, 42, 21}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(watermarkFontSize(c.w, c.h, c.size), c.expected) << c.w << "x" << c.h;
}

TEST(Watermark, StepsFollowTheDensity)
{
    const double tw = 500, lh = 40, s = 60;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double density, stepX, stepY;
    } cases[] = {{0.38, 1.9434 * tw, 3.269 * lh}, {0, 2.35 * tw, 4.2 * lh},  {1, 1.28 * tw, 1.75 * lh},
                 {1.7, 1.28 * tw, 1.75 * lh},     {-0.3, 2.35 * tw, 4.2 * lh}, {nan, 2.35 * tw, 4.2 * lh}};
    for (const auto& c : cases) {
        const WatermarkSteps st = watermarkSteps(tw, lh, s, c.density);
        EXPECT_NEAR(st.stepX, c.stepX, 1e-9) << c.density;
        EXPECT_NEAR(st.stepY, c.stepY, 1e-9) << c.density;
    }
    // A short text is spaced by at least 0.6 s.
    EXPECT_DOUBLE_EQ(watermarkSteps(10, 40, 60, 1).stepX, 46);
}

TEST(Watermark, RowsAreStaggeredFromTheLowestUpwards)
{
    const std::vector<QPointF> o = watermarkOrigins({40, 30}, 100);
    ASSERT_FALSE(o.empty());
    EXPECT_EQ(o.front(), QPointF(-50, -50));
    // Row 0: x = -50, -10, 30; row 1 starts half a step later: -30, 10, 50.
    EXPECT_EQ(o[3], QPointF(-30, -20));
    EXPECT_EQ(o[5], QPointF(50, -20));
    // y = -50, -20, 10, 40: four rows of 3 copies.
    EXPECT_EQ(o.size(), 12u);
    EXPECT_EQ(o.back().y(), 40);
}

TEST(Watermark, LayoutStopsOnBadSteps)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (WatermarkSteps st : {WatermarkSteps{0, 10}, WatermarkSteps{10, -1}, WatermarkSteps{nan, 10},
                              WatermarkSteps{10, inf}})
        EXPECT_TRUE(watermarkOrigins(st, 1000).empty());
    EXPECT_EQ(watermarkOrigins({1e-6, 1e-6}, 1000).size(), size_t(maxWatermarkCopies));
}

// The copies laid out for an image are exactly the copies of the whole grid whose box meets
// the image, in the grid's order.
TEST(Watermark, LayoutKeepsTheGridCopiesThatMeetTheImage)
{
    const WatermarkSteps steps{70, 23};
    const QRectF box(-4, -20, 60, 28);
    for (const double angle : {-30.0, 0.0, 17.0, 90.0, -135.0}) {
        for (const QSizeF image : {QSizeF(300, 200), QSizeF(40, 500), QSizeF(600, 12)}) {
            const double diagonal = std::ceil(std::hypot(image.width(), image.height()));
            QTransform frame;
            frame.translate(image.width() / 2, image.height() / 2);
            frame.rotate(-angle);
            const QPolygonF canvas(QRectF(QPointF(0, 0), image));
            std::vector<QPointF> expected;
            for (const QPointF& o : watermarkOrigins(steps, diagonal))
                if (frame.map(QPolygonF(box.translated(o.x(), -o.y()))).intersects(canvas))
                    expected.push_back(o);
            const auto laid = watermarkOrigins(steps, diagonal, WatermarkPlacement{image, angle, box});
            ASSERT_EQ(laid.size(), expected.size()) << angle << " " << image.width() << "x" << image.height();
            for (size_t i = 0; i < laid.size(); ++i) {
                EXPECT_NEAR(laid[i].x(), expected[i].x(), 1e-9);
                EXPECT_NEAR(laid[i].y(), expected[i].y(), 1e-9);
            }
        }
    }
}

// On a tall or wide image most of the diagonal grid lies beside the image; the copies on
// it still reach both ends.
TEST(Watermark, VeryLongImagesCarryInkAtBothEnds)
{
    for (const QSize size : {QSize(300, 60000), QSize(60000, 300)}) {
        QImage img = solidImage(size.width(), size.height(), Qt::white);
        WatermarkConfig wm = enabled();
        wm.fontSize = 36;
        wm.density = 1;
        wm.opacity = 1;
        drawWatermark(img, wm);
        const bool tall = size.height() > size.width();
        auto inkIn = [&](int from, int to) {
            for (int a = from; a < to; ++a)
                for (int b = 0; b < (tall ? size.width() : size.height()); ++b)
                    if (img.pixel(tall ? b : a, tall ? a : b) != qRgb(255, 255, 255))
                        return true;
            return false;
        };
        const int length = tall ? size.height() : size.width();
        EXPECT_TRUE(inkIn(0, 100)) << size.width() << "x" << size.height();
        EXPECT_TRUE(inkIn(length / 2 - 50, length / 2 + 50));
        EXPECT_TRUE(inkIn(length - 100, length));
    }
}

TEST(Watermark, RowsRunAlongTheAngle)
{
    ASSERT_TRUE(QFontDatabase::families().contains(QString::fromLatin1(watermarkFontFamily)));
    // In the y-up settings a negative angle turns clockwise as seen: with -30 the rows
    // descend to the right, which is +30 on screen.
    struct Case {
        double angle;
        double screenDegrees;
    } cases[] = {{-30, 30}, {30, -30}, {0, 0}};
    for (const auto& c : cases) {
        QImage img = solidImage(500, 500, Qt::white);
        WatermarkConfig wm = enabled();
        wm.angleDegrees = c.angle;
        wm.opacity = 1;
        wm.fontSize = 40;
        drawWatermark(img, wm);
        const double along = emptyShareAcross(img, qRgb(255, 255, 255), c.screenDegrees);
        const double mirrored = emptyShareAcross(img, qRgb(255, 255, 255), c.screenDegrees == 0 ? 30 : -c.screenDegrees);
        EXPECT_GT(along, 0.3) << c.angle;
        EXPECT_GT(along, mirrored + 0.2) << c.angle;
    }
}

TEST(Watermark, GlyphsAreUpright)
{
    // A horizontal "T": its bar lies above its stem, as seen, so ink rows near the top of the
    // glyph are wider than those below.
    QImage img = solidImage(300, 300, Qt::white);
    WatermarkConfig wm = enabled(QStringLiteral("T"));
    wm.appendCurrentDate = false;
    wm.angleDegrees = 0;
    wm.opacity = 1;
    wm.fontSize = 400; // 200 px on this image: one glyph near the centre
    wm.density = 0;
    drawWatermark(img, wm);
    int top = -1, bottom = -1;
    std::vector<int> widths(300, 0);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                ++widths[size_t(y)];
                if (top < 0)
                    top = y;
                bottom = y;
            }
    ASSERT_GT(bottom - top, 40);
    EXPECT_GT(widths[size_t(top + 3)], 2 * widths[size_t(bottom - 3)]);
}

TEST(Watermark, OpacityIsClampedAndZeroDrawsNothing)
{
    const QImage white = solidImage(300, 200, Qt::white);
    WatermarkConfig wm = enabled();
    wm.opacity = 0;
    QImage img = white.copy();
    drawWatermark(img, wm);
    EXPECT_TRUE(samePixels(img, white));

    // Opacity 5 draws like 1: pixels of the pure ink colour.
    wm.opacity = 5;
    wm.color = WatermarkColor::warningRed;
    drawWatermark(img, wm);
    const RGBComponents ink = components(WatermarkColor::warningRed);
    bool found = false;
    for (int y = 0; y < 200 && !found; ++y)
        for (int x = 0; x < 300 && !found; ++x)
            found = img.pixel(x, y) == qRgb(qRound(ink.red * 255), qRound(ink.green * 255), qRound(ink.blue * 255));
    EXPECT_TRUE(found);
}

TEST(Watermark, UnvalidatedSettingsNeverHang)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QImage white = solidImage(600, 400, Qt::white);
    struct Case {
        double fontSize, angle, opacity;
        bool draws;
    } cases[] = {{0, -30, 0.3, false},   {-20, -30, 0.3, false}, {nan, -30, 0.3, false},
                 {inf, -30, 0.3, false}, {60, nan, 0.3, true},    {60, 1e300, nan, false},
                 {1e-4, -30, 1, false},  {60, inf, 1, true}};
    for (const auto& c : cases) {
        WatermarkConfig wm = enabled();
        wm.fontSize = c.fontSize;
        wm.angleDegrees = c.angle;
        wm.opacity = c.opacity;
        QImage img = white.copy();
        drawWatermark(img, wm);
        EXPECT_EQ(!samePixels(img, white), c.draws) << c.fontSize << " " << c.angle << " " << c.opacity;
    }
}
