#include "detection/RangePlacement.h"
#include "detection/SensitiveDetector.h"

#include <gtest/gtest.h>

#include <set>

using namespace pardella;
using Behaviour = RecognizedLine::RangeBoxBehaviour;
using C = SensitiveCategory;

namespace {

// A line whose characters are laid out evenly across `box` (recognition space), spaces
// without a box; words are the runs between spaces.
RecognizedLine laidOut(const QString& text, const QRectF& box, bool characterBoxes = true)
{
    RecognizedLine line;
    line.boundingBox = box;
    line.text = text;
    const QStringList chars = splitCharacters(text);
    const double w = box.width() / std::max<qsizetype>(1, chars.size());
    for (int i = 0; i < chars.size(); ++i) {
        const bool space = chars[i].trimmed().isEmpty();
        if (characterBoxes)
            line.characterBoxes.push_back(space ? QRectF() : QRectF(box.x() + i * w, box.y(), w, box.height()));
        if (space)
            continue;
        if (line.words.empty() || line.words.back().end != i)
            line.words.push_back({i, i, QRectF()});
        auto& word = line.words.back();
        word.end = i + 1;
        word.box = QRectF(box.x() + word.start * w, box.y(), (word.end - word.start) * w, box.height());
    }
    return line;
}

RecognizedLine withBehaviour(RecognizedLine line, Behaviour b)
{
    line.rangeBoxBehaviour = b;
    return line;
}

DetectionOptions options(CategorySet categories, QStringList keywords = {})
{
    return DetectionOptions{std::move(categories), std::move(keywords)};
}

const DetectionCandidate* find(const std::vector<DetectionCandidate>& list, const QString& key)
{
    for (const auto& c : list)
        if (c.key == key)
            return &c;
    return nullptr;
}

QStringList keys(const std::vector<DetectionCandidate>& list)
{
    QStringList out;
    for (const auto& c : list)
        out << c.key;
    return out;
}

// The candidate rectangle expected for a recognition-space box: flipped, padded by 0.004.
QRectF expectedRegion(const QRectF& recognition)
{
    const QRectF n(recognition.x(), 1 - recognition.y() - recognition.height(), recognition.width(),
                   recognition.height());
    return QRectF(n.x() - 0.004, n.y() - 0.004, n.width() + 0.008, n.height() + 0.008);
}

void expectRect(const QRectF& actual, const QRectF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

RedactionRegion nonTextRegion(C category, QRectF rect)
{
    return {QUuid::createUuid(), rect, RedactionSource::makeAuto(category, QStringLiteral("x")), true};
}

} // namespace

TEST(Candidates, TextKeysCountEveryLineAndIgnoreOtherCategories)
{
    DetectionSnapshot s;
    for (int i = 0; i < 4; ++i)
        s.observations.push_back(laidOut(QStringLiteral("普通文字 %1").arg(i), QRectF(0.1, 0.9 - 0.1 * i, 0.5, 0.05)));
    s.observations[2].text.reset(); // a line without a candidate still counts
    s.observations.push_back(laidOut(QStringLiteral("alice@example.com"), QRectF(0.1, 0.4, 0.5, 0.05)));
    s.observations.push_back(laidOut(QStringLiteral("电话：13800138000"), QRectF(0.1, 0.3, 0.5, 0.05)));

    const auto all = SensitiveDetector::makeCandidates(options({C::phone, C::email}), s);
    EXPECT_EQ(keys(all), (QStringList{"text:4:email:0:17", "text:5:phone:3:14"}));
    const auto* phone = find(all, "text:5:phone:3:14");
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->region.source, RedactionSource::makeAuto(C::phone, QStringLiteral("13800138000")));
    EXPECT_TRUE(phone->region.isEnabled);
    // Characters 3..14 of 14 laid out evenly, reaching into the middle of the colon before them.
    expectRect(phone->region.normalizedRect, expectedRegion(QRectF(0.1 + 0.5 * 2.5 / 14, 0.3, 0.5 * 11.5 / 14, 0.05)));

    const auto phoneOnly = SensitiveDetector::makeCandidates(options({C::phone}), s);
    EXPECT_EQ(keys(phoneOnly), (QStringList{"text:5:phone:3:14"}));
    EXPECT_NE(phoneOnly[0].region.id, phone->region.id); // fresh id on every call
    EXPECT_TRUE(SensitiveDetector::makeCandidates(options({}), s).empty());
}

TEST(Candidates, RangePlacementRules)
{
    const QRectF L(0.1, 0.5, 0.6, 0.04);
    // Uneven character boxes, so that a range box differs from any interpolation.
    auto uneven = [&](const QString& text) {
        RecognizedLine line = laidOut(text, L);
        double x = L.x();
        const int n = int(line.characterBoxes.size());
        const double unit = L.width() / (n * (n + 1) / 2.0);
        for (int i = 0; i < n; ++i) {
            line.characterBoxes[size_t(i)] = QRectF(x, L.y(), unit * (i + 1), L.height());
            x += unit * (i + 1);
        }
        line.words = {{0, n, L}};
        return line;
    };
    // A narrow full-width colon before 20 letters: the range box covers 20 of 20.3 cells.
    auto colonFirst = [&](bool characterBoxes) {
        const QString text = QStringLiteral("：ABCDEFGHIJKLMNOPQRST");
        RecognizedLine line = laidOut(text, L, false);
        const double cell = L.width() / 20.3;
        if (characterBoxes) {
            line.characterBoxes.push_back(QRectF(L.x(), L.y(), 0.3 * cell, L.height()));
            for (int i = 0; i < 20; ++i)
                line.characterBoxes.push_back(QRectF(L.x() + (0.3 + i) * cell, L.y(), cell, L.height()));
        }
        return line;
    };
    // The letters' cells and half of the colon's.
    const QRectF letters(L.x() + L.width() * 0.15 / 20.3, L.y(), L.width() * 20.15 / 20.3, L.height());
    const QRectF estimate(L.x() + L.width() * 1.85 / 21.85, L.y(), L.width() * 20 / 21.85, L.height());
    struct Case {
        const char* name;
        RecognizedLine line;
        QStringList keywords;
        C category;
        QRectF expected; // recognition space
    } cases[] = {
        // A keyword at the start of a word is still narrow: the word-wide box is split.
        {"keyword at start, word box", laidOut("机密文件 abc", L, false), {"机密"}, C::customKeyword,
         QRectF(L.x(), L.y(), L.width() * 2 / 8, L.height())},
        // A rule match at the first character takes the range box as it comes.
        {"rule at start, word box", laidOut("13800138000，谢谢", L, false), {}, C::phone, L},
        // Four of ten characters with a word-wide box: placed inside the word.
        {"word-wide range box", laidOut("xxabcdxxxx", L, false), {"abcd"}, C::customKeyword,
         QRectF(L.x() + L.width() * 0.2, L.y(), L.width() * 0.4, L.height())},
        // A clearly narrower range box is used unchanged.
        {"narrow range box", uneven("xxabcdxxxx"), {"abcd"}, C::customKeyword,
         QRectF(L.x() + L.width() * 3 / 55, L.y(), L.width() * 18 / 55, L.height())},
        // No range box and no word box: inside the line, wide characters weighing 1.85.
        {"no box, CJK line", withBehaviour(laidOut("我的名字叫做张三丰了", L), Behaviour::noBox), {"名字叫做"},
         C::customKeyword, QRectF(L.x() + 0.2 * L.width(), L.y(), 0.4 * L.width(), L.height())},
        {"empty box, CJK line", withBehaviour(laidOut("我的名字叫做张三丰了", L), Behaviour::emptyBox), {"名字叫做"},
         C::customKeyword, QRectF(L.x() + 0.2 * L.width(), L.y(), 0.4 * L.width(), L.height())},
        {"no box, mixed widths", withBehaviour(laidOut("中中ab", L), Behaviour::noBox), {"ab"}, C::customKeyword,
         QRectF(L.x() + L.width() * 3.7 / 5.7, L.y(), L.width() * 2 / 5.7, L.height())},
        // Nearly word-wide: placed by weight, and an exact per-character box is kept too.
        {"nearly word-wide, word box", colonFirst(false), {"ABCDEFGHIJKLMNOPQRST"}, C::customKeyword, estimate},
        {"nearly word-wide, character boxes", colonFirst(true), {"ABCDEFGHIJKLMNOPQRST"}, C::customKeyword,
         letters},
        // Offsets inside a word box count from the word's start, not the line's.
        {"second word, word box", laidOut("ab cdXYgh", L, false), {"XY"}, C::customKeyword,
         QRectF(L.x() + L.width() * 5 / 9, L.y(), L.width() * 2 / 9, L.height())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetectionSnapshot s;
        s.observations.push_back(c.line);
        const auto out = SensitiveDetector::makeCandidates(options({c.category}, c.keywords), s);
        ASSERT_EQ(out.size(), 1u);
        expectRect(out[0].region.normalizedRect, expectedRegion(c.expected));
    }
}

TEST(Candidates, FailingRangeBoxFailsTheWholeCall)
{
    DetectionSnapshot s;
    s.observations.push_back(laidOut(QStringLiteral("电话 13800138000"), QRectF(0.1, 0.8, 0.5, 0.05)));
    s.observations.push_back(
        withBehaviour(laidOut(QStringLiteral("邮箱 bob@example.org"), QRectF(0.1, 0.6, 0.5, 0.05)), Behaviour::fails));
    s.nonText.push_back(nonTextRegion(C::barcode, QRectF(0.1, 0.1, 0.1, 0.1)));
    EXPECT_THROW(SensitiveDetector::makeCandidates(options({C::phone, C::email, C::barcode}), s), DetectionError);
    // A line whose box fails but whose text matches nothing is harmless.
    EXPECT_EQ(SensitiveDetector::makeCandidates(options({C::phone, C::barcode}), s).size(), 2u);
}

TEST(Candidates, LabelValuesSkipCoveredLinesAndReplaceTheirOwnCategory)
{
    DetectionSnapshot s;
    // 姓名 ... 张三: a plain value.
    s.observations.push_back(laidOut(QStringLiteral("姓名"), QRectF(0.05, 0.9, 0.06, 0.03)));
    s.observations.push_back(laidOut(QStringLiteral("张三"), QRectF(0.3, 0.9, 0.06, 0.03)));
    // 联系人 ... a phone number that its own text match already covers.
    s.observations.push_back(laidOut(QStringLiteral("联系人"), QRectF(0.05, 0.7, 0.09, 0.03)));
    s.observations.push_back(laidOut(QStringLiteral("13800138000"), QRectF(0.3, 0.7, 0.2, 0.03)));
    // 住址 ... an address line whose address match lies inside the value line.
    s.observations.push_back(laidOut(QStringLiteral("住址"), QRectF(0.05, 0.5, 0.06, 0.03)));
    s.observations.push_back(laidOut(QStringLiteral("北京市朝阳区建国路88号 近地铁站"), QRectF(0.3, 0.5, 0.5, 0.03)));

    const auto out = SensitiveDetector::makeCandidates(options({C::contactAndOrder, C::phone}), s);
    const QStringList k = keys(out);
    EXPECT_TRUE(k.contains("spatial:1:contactAndOrder")) << k.join(' ').toStdString();
    EXPECT_TRUE(k.contains("text:3:phone:0:11"));
    EXPECT_FALSE(k.contains("spatial:3:contactAndOrder"));
    EXPECT_TRUE(k.contains("spatial:5:contactAndOrder"));
    for (const QString& key : k)
        EXPECT_FALSE(key.startsWith("text:5:")) << key.toStdString();

    const auto* name = find(out, "spatial:1:contactAndOrder");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->region.source, RedactionSource::makeAuto(C::contactAndOrder, QStringLiteral("张三")));
    expectRect(name->region.normalizedRect, expectedRegion(QRectF(0.3, 0.9, 0.06, 0.03)));
    const auto* address = find(out, "spatial:5:contactAndOrder");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->region.source.preview, QStringLiteral("北京市朝阳区建国路88号 近地铁站"));
}

TEST(Candidates, NonTextRegionsKeepTheirIdsAndPositions)
{
    DetectionSnapshot s;
    s.observations.push_back(laidOut(QStringLiteral("电话 13800138000"), QRectF(0.1, 0.8, 0.5, 0.05)));
    s.nonText = {nonTextRegion(C::barcode, QRectF(0.1, 0.5, 0.1, 0.1)),
                 nonTextRegion(C::barcode, QRectF(0.3, 0.5, 0.1, 0.1)),
                 nonTextRegion(C::face, QRectF(0.5, 0.5, 0.2, 0.2))};
    const auto first = SensitiveDetector::makeCandidates(options({C::face, C::phone}), s);
    const auto second = SensitiveDetector::makeCandidates(options({C::face, C::phone}), s);
    ASSERT_EQ(keys(first), (QStringList{"text:0:phone:3:14", "nontext:2"}));
    EXPECT_EQ(first[1].region, s.nonText[2]);
    EXPECT_EQ(second[1].region, s.nonText[2]);
    EXPECT_NE(first[0].region.id, second[0].region.id);
}

TEST(Candidates, SortedByTopEdgeWithTiesInStepOrderAndInsideTheUnitSquare)
{
    DetectionSnapshot s;
    // Line 0 low on the page; line 1 at the very top with two matches; a label at the top
    // with its value; a barcode at the top edge.
    s.observations.push_back(laidOut(QStringLiteral("bob@example.org"), QRectF(0.2, 0.1, 0.3, 0.04)));
    s.observations.push_back(laidOut(QStringLiteral("手机 13800138000 a@b.cn"), QRectF(0.0, 0.97, 1.0, 0.03)));
    s.observations.push_back(laidOut(QStringLiteral("姓名"), QRectF(0.0, 0.0, 0.05, 0.03)));
    s.observations.push_back(laidOut(QStringLiteral("李四"), QRectF(0.1, 0.0, 0.05, 0.03)));
    s.observations.push_back(laidOut(QStringLiteral("收件人"), QRectF(0.55, 0.9, 0.05, 0.1)));
    s.observations.push_back(laidOut(QStringLiteral("王五"), QRectF(0.9, 0.92, 0.1, 0.08)));
    s.nonText.push_back(nonTextRegion(C::barcode, QRectF(0.6, 0.0, 0.2, 0.1)));

    const auto out =
        SensitiveDetector::makeCandidates(options({C::phone, C::email, C::contactAndOrder, C::barcode}), s);
    EXPECT_EQ(keys(out), (QStringList{"text:1:phone:3:14", "text:1:email:15:21", "spatial:5:contactAndOrder",
                                      "nontext:0", "text:0:email:0:15", "spatial:3:contactAndOrder"}));
    for (const auto& c : out) {
        const QRectF r = c.region.normalizedRect;
        EXPECT_GE(r.left(), 0);
        EXPECT_GE(r.top(), 0);
        EXPECT_LE(r.right(), 1);
        EXPECT_LE(r.bottom(), 1);
    }
    EXPECT_EQ(out[0].region.normalizedRect.top(), 0);
}

// The receipt's address line as the recogniser read it from the promotional sample (1440
// pixels wide): contiguous character cells, where the cell of the last "e" of "Terrace" ends
// at 714 while the glyph's ink reaches 726, and the "X" ends at 894 within its cell.
TEST(Candidates, ReceiptAddressIsCoveredToItsLastGlyph)
{
    const QString text = QStringLiteral("Address: 742 Evergreen Terrace, Austin, TX");
    const double edges[] = {115.7, 137,   150.5, 161,   174.5, 187,   203.5, 217.5, 254,   365.5, 410,
                            428.5, 449.7, 449.7, 472,   490,   508.5, 521.5, 540.5, 553,   570.5, 589,
                            610,   610,   634,   651,   665,   677,   694,   706,   714,   739.7, 739.7,
                            765.5, 783,   799,   812.5, 821,   840,   852,   852,   876.5, 897};
    const double width = 1440, y = 0.34, h = 0.046;
    RecognizedLine line;
    line.text = text;
    line.boundingBox = QRectF(115.7 / width, y, (897 - 115.7) / width, h);
    for (size_t i = 0; i + 1 < std::size(edges); ++i)
        line.characterBoxes.push_back(QRectF(edges[i] / width, y, (edges[i + 1] - edges[i]) / width, h));
    const int wordEdges[][2] = {{0, 8}, {9, 12}, {13, 22}, {23, 31}, {32, 39}, {40, 42}};
    for (const auto& [start, end] : wordEdges)
        line.words.push_back({start, end, QRectF(edges[start] / width, y, (edges[end] - edges[start]) / width, h)});
    DetectionSnapshot s;
    s.observations.push_back(line);

    // The whole address, town and state included, to the end of the "X".
    const auto all = SensitiveDetector::makeCandidates(options({C::contactAndOrder}), s);
    ASSERT_EQ(keys(all), QStringList{"text:0:contactAndOrder:9:42"});
    EXPECT_EQ(all[0].region.source.preview, QStringLiteral("742 Evergreen Terrace, Austin, TX"));
    EXPECT_LE(all[0].region.normalizedRect.left() * width, 391);
    EXPECT_GE(all[0].region.normalizedRect.right() * width, 895);

    // A range that ends at the comma reaches past the last ink of the "e".
    const auto street = SensitiveDetector::makeCandidates(options({C::customKeyword}, {"742 Evergreen Terrace"}), s);
    ASSERT_EQ(keys(street), QStringList{"text:0:customKeyword:9:30"});
    EXPECT_GE(street[0].region.normalizedRect.right() * width, 727);
    EXPECT_LT(street[0].region.normalizedRect.right() * width, 740);
}

// A value broken at a chat bubble's or a column's edge is covered on both lines; words that
// merely sit next to a value at a line break are not.
TEST(Candidates, ValuesWrappedOntoTheNextLine)
{
    struct Case {
        const char* name;
        QString first, second;
        int firstFrom;    // characters of the first line from here to its end are covered
        int secondTo;     // characters of the second line before this are covered
        double indent;    // of the second line against the first, in line heights
        double height = 1; // of the second line against the first
    };
    const Case cases[] = {
        {"card number split between its groups", QStringLiteral("钱转这张卡就行6225 7404 6306 7917 2"),
         QStringLiteral("13"), 7, 2, 0},
        {"e-mail address split before its last label", QStringLiteral("邮箱发我 dan_okafor@mail.example.co"),
         QStringLiteral(".uk"), 5, 3, 0},
        {"address split inside the estate name", QStringLiteral("快递寄到南京市鼓楼区中山北路275号金色"),
         QStringLiteral("家园1栋1单元601室"), 4, 11, 0.2},
        {"a lone last digit, lower than the Chinese line", QStringLiteral("钱转这张卡就行6225 7404 6306 7917 2"),
         QStringLiteral("13"), 7, 2, 0.1, 0.6},
        {"the first line holds a shorter valid number", QStringLiteral("钱转这张卡就行6212 6168 8599 7951 3"),
         QStringLiteral("27"), 7, 2, 0},
        {"address split between two digits", QStringLiteral("快递寄到重庆市渝中区解放碑民族路29"),
         QStringLiteral("7号锦绣华庭13栋4单元401室"), 4, 16, 0},
        {"a word before an e-mail address at a line break", QStringLiteral("Questions? Write to"),
         QStringLiteral("bob@example.com or call us"), -1, 15, 0},
        {"the sentence after an address", QStringLiteral("聯絡地址：香港灣仔軒尼詩道288號12樓"),
         QStringLiteral("本人同意以上資料用於會員服務"), 5, 0, 0},
        {"a phone number above a date, their digits joined a valid card number", QStringLiteral("付款人电话：19136341316"),
         QStringLiteral("2024-03-25 14:32:05"), 6, 0, 0},
        {"a line that does not start at the first one's edge", QStringLiteral("钱转这张卡就行6225 7404 6306 7917 2"),
         QStringLiteral("13"), -1, 0, 3},
    };
    const double h = 0.03, charW = 0.02;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int na = int(splitCharacters(c.first).size()), nb = int(splitCharacters(c.second).size());
        DetectionSnapshot s;
        s.observations.push_back(laidOut(c.first, QRectF(0.05, 0.60, na * charW, h)));
        s.observations.push_back(
            laidOut(c.second, QRectF(0.05 + c.indent * h, 0.60 - 0.3 * h - c.height * h, nb * charW, c.height * h)));
        const auto list = SensitiveDetector::makeCandidates(options(defaultEnabledCategories()), s);
        // Normalized boxes of the characters that must be covered.
        auto covered = [&](double left, double right, double top, double height) {
            return std::any_of(list.begin(), list.end(), [&](const DetectionCandidate& cand) {
                const QRectF& r = cand.region.normalizedRect;
                return r.left() <= left + 1e-9 && r.right() >= right - 1e-9 && r.top() <= top + 1e-9 &&
                       r.bottom() >= top + height - 1e-9;
            });
        };
        auto anyOn = [&](double top, double height, double left, double right) {
            return std::any_of(list.begin(), list.end(), [&](const DetectionCandidate& cand) {
                const QRectF& r = cand.region.normalizedRect;
                return r.top() < top + height && r.bottom() > top && r.left() < right && r.right() > left;
            });
        };
        const double topA = 1 - 0.60 - h, topB = 1 - 0.60 + 0.3 * h, leftB = 0.05 + c.indent * h;
        const double hB = c.height * h;
        if (c.firstFrom >= 0)
            EXPECT_TRUE(covered(0.05 + c.firstFrom * charW, 0.05 + na * charW, topA, h));
        else
            EXPECT_FALSE(anyOn(topA, h, 0.05, 0.05 + na * charW));
        if (c.secondTo > 0)
            EXPECT_TRUE(covered(leftB, leftB + c.secondTo * charW, topB, hB));
        // Nothing reaches past what must be covered on the second line.
        EXPECT_FALSE(anyOn(topB, hB, leftB + (c.secondTo + 0.5) * charW, leftB + nb * charW)) << c.secondTo;
    }
}
