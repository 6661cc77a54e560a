#include "Fixtures.h"
#include "RenderFixtures.h"

#include "imaging/SmartFill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>


using namespace pardella;
using namespace pardella::testing;

namespace {

// A strip sample with the given RGB per pixel (row by row), alpha 255.
PixelSample sampleOf(int width, int height, const std::vector<FillColor>& colors)
{
    PixelSample s{width, height, {}};
    for (const FillColor& c : colors)
        s.bytes.insert(s.bytes.end(), {std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), 255});
    return s;
}

bool patchIsUniform(const QImage& patch, QRgb color)
{
    for (int y = 0; y < patch.height(); ++y)
        for (int x = 0; x < patch.width(); ++x)
            if (patch.pixel(x, y) != color)
                return false;
    return true;
}

} // namespace

TEST(SmartFill, DepthAndSmoothingRadiusFollowTheirLimits)
{
    const std::pair<int, int> depths[] = {{10, 8}, {40, 18}, {100, 28}, {1, 8}, {1000, 28}};
    for (auto [h, depth] : depths)
        EXPECT_EQ(stripDepth(h), depth) << h;
    const std::pair<int, int> radii[] = {{59, 2}, {60, 2}, {90, 3}, {240, 8}, {5000, 8}, {1, 2}};
    for (auto [len, r] : radii)
        EXPECT_EQ(smoothingRadius(len), r) << len;
}

TEST(SmartFill, UniformSurroundingGivesExactlyThatColour)
{
    const QImage image = solidImage(120, 90, QColor(200, 100, 50));
    // Inside, at the top border, in a corner, one pixel tall, one pixel wide, one pixel.
    for (const QRect& r : {QRect(30, 30, 50, 20), QRect(10, 0, 40, 10), QRect(100, 70, 20, 20),
                           QRect(20, 40, 60, 1), QRect(5, 5, 1, 40), QRect(60, 60, 1, 1)}) {
        const QImage patch = makeSmartFillPatch(image, r);
        ASSERT_EQ(patch.size(), r.size());
        EXPECT_TRUE(patchIsUniform(patch, qRgb(200, 100, 50))) << r.x() << "," << r.y();
    }
    // With no strips at all the patch is the fallback grey.
    EXPECT_TRUE(patchIsUniform(makeSmartFillPatch(image, image.rect()), qRgb(192, 192, 192)));
}

TEST(SmartFill, ProfileTakesTheTwoThirdsValueAcrossThenTheMedianAlong)
{
    // Eight rows across: values 70, 10, 50, 30, 0, 60, 20, 40 -> sorted index 5 is 50.
    const int across[] = {70, 10, 50, 30, 0, 60, 20, 40};
    std::vector<FillColor> colors;
    for (int v : across)
        for (int col = 0; col < 3; ++col)
            colors.push_back({double(v), double(v + col), 255});
    const auto profile = edgeColorProfile(sampleOf(3, 8, colors), StripOrientation::horizontal, 3);
    ASSERT_TRUE(profile);
    ASSERT_EQ(profile->size(), 3u);
    // Radius 2 covers all three columns: the median of 50, 51, 52 is 51.
    for (const FillColor& c : *profile) {
        EXPECT_EQ(c[0], 50);
        EXPECT_EQ(c[1], 51);
        EXPECT_EQ(c[2], 255);
    }
    // A vertical strip reads across its columns.
    const std::vector<FillColor> row = {{70, 0, 0}, {10, 0, 0}, {50, 0, 0}, {30, 0, 0},
                                        {0, 0, 0},  {60, 0, 0}, {20, 0, 0}, {40, 0, 0}};
    const auto vertical = edgeColorProfile(sampleOf(8, 1, row), StripOrientation::vertical, 1);
    ASSERT_TRUE(vertical);
    EXPECT_EQ((*vertical)[0][0], 50);
    EXPECT_FALSE(edgeColorProfile(std::nullopt, StripOrientation::horizontal, 5));
}

// Text lines close above and below a region, as two masked lines of a chat bubble are: the
// strips then hold the neighbouring glyphs. The patch takes the ground's colour, whether the
// text is dark on light or light on dark (dark mode), and shows no streaks of the ink.
TEST(SmartFill, NeighbouringTextLeavesNoStreaksInEitherPolarity)
{
    const struct {
        const char* name;
        QColor ground, ink;
    } cases[] = {
        {"dark text on white", QColor(255, 255, 255), QColor(20, 20, 20)},
        {"light text in a dark bubble", QColor(31, 44, 52), QColor(233, 237, 239)},
        {"white text in a green bubble", QColor(0, 92, 75), QColor(255, 255, 255)},
    };
    for (const auto& c : cases) {
        QImage image = solidImage(420, 130, c.ground);
        {
            QPainter p(&image);
            QFont font(QStringLiteral("Noto Sans CJK SC"));
            font.setPixelSize(26);
            p.setFont(font);
            p.setPen(c.ink);
            // Three lines 36 px apart: the middle one is masked, its neighbours touch its strips.
            for (int i = 0; i < 3; ++i)
                p.drawText(QPointF(8, 30 + 36 * i), QStringLiteral("滨江花园6栋2单元904室 ABC"));
        }
        const QRect region(6, 42, 400, 34);
        const QImage patch = makeSmartFillPatch(image, region);
        int worst = 0;
        for (int y = 0; y < patch.height(); ++y)
            for (int x = 0; x < patch.width(); ++x) {
                const QRgb px = patch.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(px) - c.ground.red()), std::abs(qGreen(px) - c.ground.green()),
                                  std::abs(qBlue(px) - c.ground.blue())});
            }
        EXPECT_LE(worst, 24) << c.name;
    }
}

TEST(SmartFill, SideValuesFarFromTheCornerRampAreReplaced)
{
    // Ramp from 100 to 100; the middle value is 10 or 10.5 away.
    struct Case {
        double middle;
        double expected;
    } cases[] = {{110, 110}, {110.5, 100}, {89.5, 100}, {90, 90}};
    for (const auto& c : cases) {
        const ColorProfile side = {{100, 0, 0}, {c.middle, 0, 0}, {100, 0, 0}};
        const ColorProfile out = reconcileSideProfile(side, {100, 0, 0}, {100, 0, 0});
        EXPECT_DOUBLE_EQ(out[1][0], c.expected) << c.middle;
    }
    // The result starts and ends exactly at the corners and keeps its own variation.
    const ColorProfile out = reconcileSideProfile({{105, 0, 0}, {112, 0, 0}, {111, 0, 0}}, {100, 0, 0}, {110, 0, 0});
    EXPECT_DOUBLE_EQ(out.front()[0], 100);
    EXPECT_DOUBLE_EQ(out.back()[0], 110);
    EXPECT_DOUBLE_EQ(out[1][0], 112 - 5 * 0.5 - 1 * 0.5);
    EXPECT_DOUBLE_EQ(reconcileSideProfile({{90, 0, 0}}, {100, 0, 0}, {110, 0, 0})[0][0], 105);
}

TEST(SmartFill, TextureKeepsFineDetailAndDropsEdges)
{
    // 5 x 5 grey 100 with one pixel of 112 in the middle: residual 12 - 12/25 at that pixel.
    std::vector<FillColor> flat(25, FillColor{100, 100, 100});
    flat[12] = {112, 112, 112};
    const Texture fine = textureResiduals(sampleOf(5, 5, flat));
    ASSERT_EQ(fine.size(), 25u);
    EXPECT_NEAR(fine[12][0], 12 - 12.0 / 25, 1e-9);
    // A dot of +20 is limited to 15; a luma range of 30 in the window drops it.
    std::vector<FillColor> strong = flat;
    strong[12] = {120, 120, 120};
    EXPECT_NEAR(textureResiduals(sampleOf(5, 5, strong))[12][0], 15, 1e-9);
    strong[12] = {130, 130, 130};
    EXPECT_EQ(textureResiduals(sampleOf(5, 5, strong))[12][0], 0);
    EXPECT_TRUE(textureResiduals(std::nullopt).empty());
}

TEST(SmartFill, MissingStripsFallBackToNeighbouringProfiles)
{
    // Left half red, right half blue; a region at the top border has no top strip: the
    // patch's top row starts with the left profile's colour.
    QImage image = solidImage(100, 60, QColor(200, 0, 0));
    QPainter(&image).fillRect(QRect(50, 0, 50, 60), QColor(0, 0, 200));
    const QImage patch = makeSmartFillPatch(image, QRect(30, 0, 40, 20));
    EXPECT_EQ(patch.pixel(0, 0), qRgb(200, 0, 0));
    EXPECT_EQ(patch.pixel(39, 19), qRgb(0, 0, 200));

    // One pixel tall between rows of 100 and 200 grey: both weigh half.
    QImage bands = solidImage(80, 21, QColor(100, 100, 100));
    QPainter(&bands).fillRect(QRect(0, 11, 80, 10), QColor(200, 200, 200));
    EXPECT_TRUE(patchIsUniform(makeSmartFillPatch(bands, QRect(0, 10, 80, 1)), qRgb(150, 150, 150)));
}

TEST(SmartFill, PatchContinuesAGradient)
{
    // Red grows to the right, green downwards: the patch follows both, with no box edge.
    const QImage image = gradientImage(300, 200);
    const QRect r(80, 60, 140, 70);
    const QImage patch = makeSmartFillPatch(image, r);
    for (int x = 0; x < r.width(); x += 7) {
        for (int y : {0, r.height() / 2, r.height() - 1})
            EXPECT_NEAR(qRed(patch.pixel(x, y)), qRed(image.pixel(r.left() + x, r.top() + y)), 3);
        EXPECT_NEAR(qGreen(patch.pixel(x, r.height() / 2)), qGreen(image.pixel(r.left() + x, r.center().y())), 3);
        for (int y = 1; y < r.height(); ++y)
            ASSERT_GE(qGreen(patch.pixel(x, y)), qGreen(patch.pixel(x, y - 1)));
        EXPECT_GT(qGreen(patch.pixel(x, r.height() - 1)) - qGreen(patch.pixel(x, 0)), 40);
    }
}

// On a textured, non-smooth surrounding every patch value is pinned: the Coons blend of the
// four profiles plus the top and bottom textures, weighted towards their own edge and faded
// in over the outer rows and columns. Dropping the texture, swapping its top and bottom
// weights or giving the edge pixels full texture each change pixels the test compares.
TEST(SmartFill, TexturedSurroundingGivesExactPatchValues)
{
    QImage image(80, 60, canonicalFormat);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(110 + x / 2 + (x * 7 + y * 13) % 9 - 4, 140 - y / 3 + (x * 5 + y * 3) % 7 - 3,
                                      90 + (x + y) / 4 + (x * 11 + y * 2) % 10 - 5));
    const QRect r(20, 20, 30, 14); // strips 8 deep (0.45 * 14 raised to 8)
    const int RW = r.width(), RH = r.height(), J = 8;
    const auto top = samplePixels(image, QRect(r.left(), r.top() - J, RW, J));
    const auto bottom = samplePixels(image, QRect(r.left(), r.bottom() + 1, RW, J));
    const ColorProfile T = *edgeColorProfile(top, StripOrientation::horizontal, RW);
    const ColorProfile B = *edgeColorProfile(bottom, StripOrientation::horizontal, RW);
    const ColorProfile L = reconcileSideProfile(
        *edgeColorProfile(samplePixels(image, QRect(r.left() - J, r.top(), J, RH)), StripOrientation::vertical, RH),
        T.front(), B.front());
    const ColorProfile R = reconcileSideProfile(
        *edgeColorProfile(samplePixels(image, QRect(r.right() + 1, r.top(), J, RH)), StripOrientation::vertical, RH),
        T.back(), B.back());
    const Texture TT = textureResiduals(top), BT = textureResiduals(bottom);
    auto reflect = [](int k, int n) {
        const int p = n < 2 ? 1 : 2 * n - 2;
        const int e = k % p;
        return e < n ? e : p - e;
    };
    enum class Variant { exact, noTexture, swappedWeights, fullEdgeTexture };
    auto expected = [&](Variant variant, int x, int y, int c) {
        const double v = double(y) / (RH - 1), u = double(x) / (RW - 1);
        const int d = std::min({x, RW - 1 - x, y, RH - 1 - y});
        const double a = variant == Variant::fullEdgeTexture ? 1.0 : std::min((d + 1) * 0.25, 1.0);
        const double tl = (T[0][c] + L[0][c]) / 2, tr = (T[RW - 1][c] + R[0][c]) / 2;
        const double bl = (B[0][c] + L[RH - 1][c]) / 2, br = (B[RW - 1][c] + R[RH - 1][c]) / 2;
        const double blend = T[x][c] * (1 - v) + B[x][c] * v + L[y][c] * (1 - u) + R[y][c] * u -
                             (tl * (1 - u) * (1 - v) + tr * u * (1 - v) + bl * (1 - u) * v + br * u * v);
        const double t1 = TT[size_t(reflect(y, J) * RW + x % RW)][c];
        const double t2 = BT[size_t(reflect(RH - 1 - y, J) * RW + x % RW)][c];
        const double texture = variant == Variant::noTexture        ? 0
                               : variant == Variant::swappedWeights ? t1 * v + t2 * (1 - v)
                                                                    : t1 * (1 - v) + t2 * v;
        return int(std::clamp(std::round(blend + texture * a), 0.0, 255.0));
    };

    const QImage patch = makeSmartFillPatch(image, r);
    ASSERT_EQ(patch.size(), r.size());
    int mismatches = 0;
    std::map<Variant, int> variantDiffers;
    for (int y = 0; y < RH; ++y)
        for (int x = 0; x < RW; ++x) {
            const QRgb px = patch.pixel(x, y);
            const int got[3] = {qRed(px), qGreen(px), qBlue(px)};
            for (int c = 0; c < 3; ++c) {
                const int want = expected(Variant::exact, x, y, c);
                if (got[c] != want && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": " << got[c] << " != " << want;
                for (Variant other : {Variant::noTexture, Variant::swappedWeights, Variant::fullEdgeTexture})
                    variantDiffers[other] += expected(other, x, y, c) != want;
            }
        }
    EXPECT_EQ(mismatches, 0);
    // The fixture tells the faulty forms apart.
    for (const auto& [variant, count] : variantDiffers)
        EXPECT_GT(count, 20) << int(variant);
}

TEST(SmartFill, CancelledBeforeTheFirstRow)
{
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(makeSmartFillPatch(photoLike(100, 100), QRect(10, 10, 50, 50), source.get_token()),
                 CancellationError);
}
