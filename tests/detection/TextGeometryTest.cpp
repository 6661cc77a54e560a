#include "detection/TextGeometry.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

using namespace pardella;
using namespace pardella::neural;

namespace {

Quad rect(double x, double y, double w, double h)
{
    return Quad{{QPointF(x, y), QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h)}};
}

// An ink profile with glyphs at the given column ranges [from, to).
std::vector<int> inkAt(int width, const std::vector<std::pair<int, int>>& glyphs)
{
    std::vector<int> ink(size_t(width), 0);
    for (const auto& [from, to] : glyphs)
        for (int x = from; x < to; ++x)
            ink[size_t(x)] = 20;
    return ink;
}

std::vector<CropCharacter> charsAt(const QString& text, const std::vector<double>& centres)
{
    std::vector<CropCharacter> out;
    const auto scalars = text.toUcs4();
    for (size_t i = 0; i < centres.size(); ++i) {
        const char32_t c = scalars[qsizetype(i)];
        out.push_back({QString::fromUcs4(&c, 1), centres[i], 0.99f, 0, 0});
    }
    return out;
}

QString textOf(const std::vector<CropCharacter>& chars)
{
    QString s;
    for (const auto& c : chars)
        s += c.text;
    return s;
}

TEST(CtcDecoding, RepeatsMergeBlanksSeparateAndThePeakPlacesTheCharacter)
{
    const std::vector<QString> classes{"", "a", "b", " "};
    // a a _ a b b _ : "aab", the second b step is the stronger.
    const auto chars = decodeCtc({1, 1, 0, 1, 2, 2, 0}, {0.6f, 0.9f, 0.99f, 0.8f, 0.7f, 0.95f, 0.99f}, classes, 8.0);
    ASSERT_EQ(textOf(chars), "aab");
    EXPECT_DOUBLE_EQ(chars[0].centre, 1.5 * 8);
    EXPECT_FLOAT_EQ(chars[0].probability, 0.9f);
    EXPECT_DOUBLE_EQ(chars[1].centre, 3.5 * 8);
    EXPECT_DOUBLE_EQ(chars[2].centre, 5.5 * 8);
}

TEST(CharacterCells, BoundariesFallInTheGapsAndSpacesComeBackOnlyWhereTheyBelong)
{
    struct Case {
        const char* name;
        QString text;
        std::vector<double> centres;
        std::vector<std::pair<int, int>> glyphs;
        QString expected;
    };
    // Crops are 48 pixels high: a space needs a gap of 11 pixels beside a letter, 12 between
    // digits (and twice their usual gap).
    const Case cases[] = {
        {"words glued by the recogniser", "writeto", {5, 15, 25, 35, 45, 75, 85},
         {{0, 9}, {11, 19}, {21, 29}, {31, 39}, {41, 49}, {71, 79}, {81, 89}}, "write to"},
        {"letters close together", "abc", {5, 15, 25}, {{0, 9}, {11, 19}, {21, 29}}, "abc"},
        {"digit groups", "12345678", {5, 15, 25, 35, 65, 75, 85, 95},
         {{0, 9}, {11, 19}, {21, 29}, {31, 39}, {61, 69}, {71, 79}, {81, 89}, {91, 99}}, "1234 5678"},
        {"a narrow 1 between digits", "2112", {5, 17, 29, 41}, {{0, 9}, {15, 19}, {27, 31}, {37, 45}}, "2112"},
        {"no space inside an e-mail", "a.b@c", {5, 13, 21, 31, 41}, {{0, 9}, {12, 14}, {17, 25}, {27, 35}, {37, 45}},
         "a.b@c"},
        {"a fixed-pitch il inside an address's domain", "a@mail.cn", {5, 15, 25, 35, 45, 75, 85, 95, 105},
         {{0, 9}, {11, 19}, {21, 29}, {31, 39}, {43, 46}, {73, 77}, {83, 86}, {91, 99}, {101, 109}}, "a@mail.cn"},
        {"space between wide characters dropped", QStringLiteral("张 三"), {20, 45, 70}, {{5, 35}, {55, 85}},
         QStringLiteral("张三")},
    };
    for (const Case& c : cases) {
        auto chars = charsAt(c.text, c.centres);
        const auto ink = inkAt(120, c.glyphs);
        placeCells(chars, ink, 120);
        restoreSpaces(chars, ink, 48);
        EXPECT_EQ(textOf(chars), c.expected) << c.name;
        // Cells tile the crop in order and keep each glyph whole.
        for (size_t i = 0; i + 1 < chars.size(); ++i)
            EXPECT_LE(chars[i].right, chars[i + 1].left + 1e-9) << c.name;
        for (const auto& ch : chars) {
            if (ch.text == " ")
                continue;
            const auto glyph = std::find_if(c.glyphs.begin(), c.glyphs.end(), [&](const std::pair<int, int>& g) {
                return ch.centre >= g.first && ch.centre < g.second;
            });
            if (glyph != c.glyphs.end()) {
                EXPECT_LE(ch.left, glyph->first) << c.name << " " << ch.text.toStdString();
                EXPECT_GE(ch.right, glyph->second) << c.name << " " << ch.text.toStdString();
            }
        }
    }
}

TEST(SecondReading, FillsInWhatTheRecogniserCannotReadAndNothingElse)
{
    auto canRead = [](const QString& s) { return s != QStringLiteral("£") && s != QStringLiteral("號"); };
    // "£12": the pound sign left unread before the digits.
    {
        auto chars = charsAt("12", {25, 35});
        const auto ink = inkAt(60, {{4, 16}, {21, 29}, {31, 39}});
        const auto unread = unreadInk(chars, ink, 48);
        ASSERT_EQ(unread.size(), 1u);
        const std::vector<SecondSymbol> second{{QStringLiteral("£"), 4, 16, 90}, {"1", 21, 29, 95}, {"2", 31, 39, 95}};
        EXPECT_TRUE(mergeSecondReading(chars, second, unread, 48, canRead, {}));
        EXPECT_EQ(textOf(chars), QStringLiteral("£12"));
    }
    // A stroke read as a digit is never put in, nor is an unsure symbol.
    {
        auto chars = charsAt("12", {25, 35});
        const auto ink = inkAt(60, {{4, 16}, {21, 29}, {31, 39}});
        const std::vector<SecondSymbol> second{{"7", 4, 16, 90}, {QStringLiteral("£"), 40, 50, 20}};
        EXPECT_FALSE(mergeSecondReading(chars, second, unreadInk(chars, ink, 48), 48, canRead, {}));
        EXPECT_EQ(textOf(chars), "12");
    }
    // A traditional form replaces the simplified one at its place only when asked to.
    {
        auto chars = charsAt(QStringLiteral("1号"), {10, 40});
        const std::vector<SecondSymbol> second{{"1", 5, 15, 90}, {QStringLiteral("號"), 28, 52, 85}};
        auto plain = chars;
        mergeSecondReading(plain, second, {}, 48, canRead, {});
        EXPECT_EQ(textOf(plain), QStringLiteral("1号"));
        mergeSecondReading(chars, second, {}, 48, canRead,
                           [](const QString& symbol, const QString& read) {
                               return symbol == QStringLiteral("號") && read == QStringLiteral("号");
                           });
        EXPECT_EQ(textOf(chars), QStringLiteral("1號"));
    }
}

TEST(SecondReading, UnreadInkRightBeforeANumberInAChineseLine)
{
    // 价 at 140 (ink 121-157), then a sign the recogniser skipped (159-178), then 7 at 188.
    const auto chars = charsAt(QStringLiteral("价76"), {140, 188, 212});
    const auto separate = inkAt(260, {{121, 157}, {159, 179}, {182, 201}, {204, 222}});
    auto gaps = unreadBeforeNumbers(chars, {}, separate, 48);
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0], std::make_pair(159.0, 179.0));
    // The sign touching the digit: the run's part left of the digit.
    const auto touching = inkAt(260, {{121, 157}, {163, 201}, {204, 222}});
    gaps = unreadBeforeNumbers(chars, {}, touching, 48);
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_NEAR(gaps[0].first, 163, 0.01);
    // A number right after its Chinese word, the ink all accounted for: nothing to read.
    EXPECT_TRUE(unreadBeforeNumbers(chars, {}, inkAt(260, {{121, 157}, {178, 198}, {204, 222}}), 48).empty());
    // The right half of a wide character is no sign; nor is ink inside a number.
    EXPECT_TRUE(unreadBeforeNumbers(chars, {}, inkAt(260, {{121, 140}, {143, 160}, {182, 201}, {204, 222}}), 48).empty());
    const auto digits = charsAt(QStringLiteral("价7,6"), {140, 188, 200, 212});
    EXPECT_TRUE(unreadBeforeNumbers(digits, {}, inkAt(260, {{121, 157}, {182, 196}, {197, 203}, {204, 222}}), 48).empty());
}

TEST(SecondReading, AmountCharactersOfSmallText)
{
    struct Case {
        QString read;
        std::vector<double> centres;
        QString mended;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("HKS673"), {10, 30, 48, 66, 82, 98}, QStringLiteral("HK$673")},
        {QStringLiteral("NTS9"), {10, 30, 48, 66}, QStringLiteral("NT$9")},
        {QStringLiteral("金USS5"), {10, 40, 58, 76, 94}, QStringLiteral("金US$5")},
        // A word that happens to end in such letters, or no digit after the S.
        {QStringLiteral("THKS5"), {10, 30, 48, 66, 84}, QStringLiteral("THKS5")},
        {QStringLiteral("RS232"), {10, 30, 48, 66, 82}, QStringLiteral("RS232")},
        {QStringLiteral("HKSA"), {10, 30, 48, 66}, QStringLiteral("HKSA")},
        // A thousands separator set close between digits is the ASCII one.
        {QStringLiteral("817，493"), {10, 26, 42, 52, 66, 82, 98}, QStringLiteral("817,493")},
        {QStringLiteral("12。50"), {10, 26, 36, 50, 66}, QStringLiteral("12.50")},
        // A full-width comma with a full cell between two numbers stays.
        {QStringLiteral("12，34"), {10, 26, 60, 94, 110}, QStringLiteral("12，34")},
        {QStringLiteral("第1，2"), {10, 40, 70, 100}, QStringLiteral("第1，2")},
    };
    for (const Case& c : cases) {
        auto chars = charsAt(c.read, c.centres);
        EXPECT_EQ(mendAmountCharacters(chars, 48), c.mended != c.read) << c.read.toStdString();
        EXPECT_EQ(textOf(chars), c.mended) << c.read.toStdString();
    }
}

TEST(LineBoxes, CharacterBoxesFollowATiltedLineThroughTheWarp)
{
    // A crop 200 x 48 of a line rising 5 degrees, starting at (100, 300) in the image.
    const double a = -5 * M_PI / 180;
    QTransform toImage;
    toImage.translate(100, 300);
    toImage.rotateRadians(a);
    toImage.scale(0.5, 0.5);
    auto chars = charsAt("abcd", {25, 75, 125, 175});
    placeCells(chars, std::vector<int>(200, 0), 200);
    const auto line = composeLine(chars, toImage, 48, 0, QSizeF(1000, 1000));
    ASSERT_TRUE(line.has_value());
    ASSERT_EQ(line->characterBoxes.size(), 4u);
    // Recognition space: y up, so later characters of a rising line sit higher.
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_GT(line->characterBoxes[i].x(), line->characterBoxes[i - 1].x());
        EXPECT_GT(line->characterBoxes[i].y(), line->characterBoxes[i - 1].y());
    }
    ASSERT_EQ(line->words.size(), 1u);
    EXPECT_EQ(line->words[0].start, 0);
    EXPECT_EQ(line->words[0].end, 4);
    EXPECT_TRUE(line->boundingBox.contains(line->characterBoxes[2].center()));
}

TEST(ReadingOrder, RowsByVerticalOverlapThenLeftToRightOnATiltedPage)
{
    // Two rows on a page tilted 3 degrees; in each, a value right of its label sits a little
    // higher than the label (the page rises to the right), so sorting by top edge alone would
    // put the value first.
    const double t = std::tan(3 * M_PI / 180);
    auto tilted = [&](double x, double y, double w, double h) {
        Quad q = rect(x, y, w, h);
        for (QPointF& p : q.p)
            p.setY(p.y() - (p.x() - 0) * t);
        return q;
    };
    const std::vector<Quad> quads = {
        tilted(600, 300, 400, 40), // row 2, value
        tilted(100, 100, 200, 40), // row 1, label
        tilted(100, 300, 200, 40), // row 2, label
        tilted(600, 100, 400, 40), // row 1, value
    };
    EXPECT_EQ(readingOrder(quads), (std::vector<size_t>{1, 3, 2, 0}));
}

TEST(DetectorWindows, ThinImagesAreReadInPiecesThatOverlap)
{
    for (QSize size : {QSize(32768, 100), QSize(100, 32768), QSize(1080, 34000), QSize(4032, 3024)}) {
        const double scale = baseScale(size);
        const auto windows = windowsCovering(QRect(QPoint(0, 0), size), scale);
        ASSERT_FALSE(windows.empty());
        QRect covered;
        for (size_t i = 0; i < windows.size(); ++i) {
            const QRect& a = windows[i].area;
            EXPECT_LE(a.width() * scale, detectorSide + 1);
            EXPECT_LE(a.height() * scale, detectorSide + 1);
            EXPECT_LE(a.width() * scale * a.height() * scale, maxWindowArea * 1.01);
            covered |= a;
            if (i > 0) { // neighbours overlap by at least twice a tall line at this scale
                const QRect& b = windows[i - 1].area;
                const QRect both = a & b;
                const int along = a.x() != b.x() ? both.width() : both.height();
                EXPECT_GE(along * scale, detectorOverlap - 1);
            }
        }
        EXPECT_EQ(covered, QRect(QPoint(0, 0), size)) << size.width() << "x" << size.height();
        // Text of a strip keeps most of its size.
        EXPECT_GE(std::min(size.width(), size.height()) * scale, std::min(100.0, 480.0));
    }
}

TEST(DetectorWindows, LinesSeenTwiceOrCutByAWindowEdgeAreKeptOnce)
{
    std::vector<DetectedQuad> quads = {
        {rect(100, 100, 300, 30), 0.9f, 0}, // seen whole by both windows
        {rect(102, 101, 298, 29), 0.8f, 1},
        {rect(900, 400, 500, 30), 0.9f, 0}, // cut at x = 1400 by window 0 ...
        {rect(1200, 401, 600, 30), 0.9f, 1}, // ... and its rest in window 1
        {rect(900, 440, 500, 30), 0.9f, 0}, // the next line, not joined to it
        {rect(2000, 100, 300, 30), 0.9f, 0}, // overlapping shapes of one window stay apart
        {rect(2100, 105, 300, 30), 0.9f, 0},
    };
    const auto merged = mergeQuads(quads);
    ASSERT_EQ(merged.size(), 5u);
    int joined = 0;
    for (const auto& q : merged) {
        const QRectF b = q.quad.bounds();
        if (b.left() < 910 && b.right() > 1790)
            ++joined;
        EXPECT_LT(b.height(), 45);
    }
    EXPECT_EQ(joined, 1);
}

TEST(DetectorWindows, SmallTextIsReadAgainOnTilesAroundIt)
{
    const QSize photo(4032, 3024);
    const double scale = baseScale(photo);
    // Lines 20 pixels high (6 at the whole-photo scale) in one corner, large text elsewhere.
    std::vector<DetectedQuad> lines = {{rect(3000, 2500, 600, 20), 0.9f, 0},
                                       {rect(3000, 2540, 500, 20), 0.9f, 0},
                                       {rect(200, 200, 1500, 120), 0.9f, 0}};
    const auto tiles = smallTextWindows(photo, scale, lines, {});
    ASSERT_FALSE(tiles.empty());
    EXPECT_LE(tiles.size(), size_t(maxSmallTextWindows));
    for (const auto& t : tiles) {
        EXPECT_GE(t.scale, 1.5 * scale);
        EXPECT_FALSE(t.area.contains(QPoint(900, 260))); // the large text is not read again
    }
    QRect covered;
    for (const auto& t : tiles)
        covered |= t.area;
    EXPECT_TRUE(covered.contains(QRect(3000, 2500, 600, 60)));
    // Nothing small: no tiles.
    EXPECT_TRUE(smallTextWindows(photo, scale, {lines[2]}, {}).empty());
}

TEST(StrandedText, BandsUnderLineStartsWhereNoLineWasFound)
{
    const std::vector<DetectedQuad> lines = {{rect(40, 100, 500, 40), 0.9f, 0},  // a lone glyph may sit below
                                             {rect(40, 300, 500, 40), 0.9f, 0},  // the next line is right below
                                             {rect(40, 345, 500, 40), 0.9f, 0},
                                             {rect(40, 980, 500, 40), 0.9f, 0}}; // at the image's foot
    const auto bands = bandsBelowLines(QSize(800, 1000), lines);
    std::vector<QRect> found;
    for (const auto& b : bands)
        found.push_back(b.band);
    ASSERT_EQ(found.size(), 2u); // below the first and below the last of the pair
    EXPECT_EQ(found[0], QRect(28, 140, 132, 56));
    EXPECT_DOUBLE_EQ(bands[0].lineHeight, 40);
    EXPECT_EQ(found[1].top(), 385);
}

TEST(StrandedText, GlyphsButNoRulesOrSpecks)
{
    // A band of 132 x 56 gray pixels under a line 40 high, dark background.
    auto band = [](auto draw) {
        QImage g(132, 56, QImage::Format_Grayscale8);
        g.fill(30);
        QPainter p(&g);
        draw(p);
        p.end();
        return strandedText(g.constBits(), g.width(), g.height(), g.bytesPerLine(), 40);
    };
    const auto glyph = band([](QPainter& p) { p.fillRect(QRect(20, 14, 12, 24), QColor(230, 230, 230)); });
    ASSERT_TRUE(glyph);
    EXPECT_EQ(*glyph, QRect(20, 14, 12, 24));
    EXPECT_FALSE(band([](QPainter&) {}));                                                            // nothing
    EXPECT_FALSE(band([](QPainter& p) { p.fillRect(QRect(0, 30, 132, 3), QColor(230, 230, 230)); })); // a rule
    EXPECT_FALSE(band([](QPainter& p) { p.fillRect(QRect(60, 0, 3, 56), QColor(230, 230, 230)); }));  // a border
    EXPECT_FALSE(band([](QPainter& p) { p.fillRect(QRect(60, 20, 4, 4), QColor(230, 230, 230)); }));  // a speck
    EXPECT_FALSE(band([](QPainter& p) { p.fillRect(QRect(20, 14, 12, 24), QColor(50, 50, 50)); }));   // faint
}

} // namespace
