/*
 * Checks that rules::chineseAddressRanges finds the same ranges as the regular expressions in
 * rules::addressPatterns. The ICU expression, compiled by plainExpression and run by
 * regexUtf16Ranges, supplies the expected answer, and describe turns both results into text for
 * comparison. Fixed lines, random lines and single characters are compared in this way. The last
 * test uses long lines with answers written out by hand. The index which has to name the same
 * expression on both sides.
 */
#include "detection/PatternRules.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace pardella;

namespace {

// Compiled with no flags, so the pattern text alone decides how it matches. The caller owns the
// result and can use it for many lines. EXPECT is used because ASSERT cannot leave a function that
// returns a value.
std::unique_ptr<icu::RegexPattern> plainExpression(int which)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError pe;
    std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(rules::addressPatterns[size_t(which)]), 0, pe, status));
    EXPECT_TRUE(U_SUCCESS(status));
    return p;
}

// Half-open ranges in order, such as "[0,5)[7,9)", so a failure prints readable offsets. No ranges
// give an empty string.
std::string describe(const std::vector<TextRange>& ranges)
{
    std::string s;
    for (const auto& r : ranges)
        s.append("[").append(std::to_string(r.start)).append(",").append(std::to_string(r.end)).append(")");
    return s;
}

void expectSameMatches(const icu::RegexPattern& plain, int which, const QString& line)
{
    const auto expected = rules::regexUtf16Ranges(plain, line);
    const auto fast = rules::chineseAddressRanges(which, line);
    EXPECT_EQ(describe(fast), describe(expected)) << "expression " << which << " on " << line.toStdString();
}

QString repeated(const QString& piece, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

} // namespace

TEST(AddressFastPath, SameMatchesAsThePlainExpression)
{
    // Rows that differ by a single b or digit would reveal a run length counted wrongly by one.
    // Others mix in full-width digits, a combining accent and characters of two UTF-16 units, or
    // repeat keywords so that a match could start in many places.
    const QStringList table = {
        QStringLiteral("北京市朝阳区建国路88号"),
        QStringLiteral("住址：广东省深圳市南山区科技园路1号A栋3单元501室，电话"),
        QStringLiteral("内蒙古自治区呼和浩特市新城区大学路5号"),
        QStringLiteral("浙江省杭州市西湖区文三路华星花园3幢2单元"),
        QStringLiteral("海淀区中关村大街27号 朝阳区光华路 东城区"),
        QStringLiteral("市区路 市区号 市 区 路"),
        QStringLiteral("上海市浦东新区张江镇碧波路690号，上海市徐汇区漕溪北路88号"),
        QStringLiteral("ABC区def路ghi号"),
        QStringLiteral("１２３区４５６路７８９号"),
        QStringLiteral("𠀀𠀁区𠀂路𠀃号"),
        QStringLiteral("区12345678901234567区路号"),
        QStringLiteral("a区bbbbbbbbbbbbbbbbbbbbbbbbb路号"),
        QStringLiteral("a区bbbbbbbbbbbbbbbbbbbbbbbb路号"),
        QStringLiteral("12345678901234567区x路号"),
        QStringLiteral("省12345678901234567区x路号"),
        QStringLiteral("省1234567890123456区x路号"),
        QStringLiteral("自治区1234567890123456区x路号"),
        QStringLiteral("市b区bbbbbbbbbbbbbbbbbbbbbbbb社区号"),
        QStringLiteral("市b区bbbbbbbbbbbbbbbbbbbbbbbbb社区号"),
        QStringLiteral("区x路号e\u0301x市y区z路"),
        QStringLiteral("金碧花园小区"),
        QString(),
        repeated(QStringLiteral("市区"), 20),
        repeated(QStringLiteral("市区"), 30),
        repeated(QStringLiteral("市区省"), 13),
        repeated(QStringLiteral("区路"), 25) + QStringLiteral("号"),
    };
    // Both expressions see the whole table, and each is compiled once for all its lines.
    for (int which = 0; which < 2; ++which) {
        const auto plain = plainExpression(which);
        for (const QString& line : table)
            expectSameMatches(*plain, which, line);
    }
}

TEST(AddressFastPath, SameMatchesOnRandomLines)
{
    const QStringList tokens = {
        QStringLiteral("省"),   QStringLiteral("自治区"), QStringLiteral("市"),   QStringLiteral("区"),
        QStringLiteral("县"),   QStringLiteral("旗"),     QStringLiteral("镇"),   QStringLiteral("乡"),
        QStringLiteral("路"),   QStringLiteral("街"),     QStringLiteral("巷"),   QStringLiteral("社区"),
        QStringLiteral("小区"), QStringLiteral("大厦"),   QStringLiteral("花园"), QStringLiteral("家园"),
        QStringLiteral("号"),   QStringLiteral("单元"),   QStringLiteral("室"),   QStringLiteral("北京"),
        QStringLiteral("8"),    QStringLiteral("８"),     QStringLiteral("A"),    QStringLiteral("·"),
        QStringLiteral("-"),    QStringLiteral(" "),      QStringLiteral("，"),   QStringLiteral("😀"),
        QStringLiteral("𠀀"),   QStringLiteral("社"),     QStringLiteral("园"),   QStringLiteral("单"),
        QStringLiteral("自治"), QStringLiteral("楼"),     QStringLiteral("广场"), QStringLiteral("x"),
    };
    // The fixed seed makes the same lines on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(20270101);
    // Both bounds are inclusive, hence the size less one.
    std::uniform_int_distribution<int> pick(0, int(tokens.size()) - 1);
    std::uniform_int_distribution<int> length(1, 40);
    const auto plain0 = plainExpression(0);
    const auto plain1 = plainExpression(1);
    int matched = 0;
    for (int i = 0; i < 4000; ++i) {
        // Every third line is half filler, so that matches also start inside a run.
        const bool filler = i % 3 == 0;
        QString line;
        for (int n = length(random); n > 0; --n)
            line += filler && random() % 2 ? QStringLiteral("x") : tokens[pick(random)];
        expectSameMatches(*plain0, 0, line);
        expectSameMatches(*plain1, 1, line);
        // Counts lines that match at all. Without this the test could pass with both sides finding
        // nothing.
        matched += rules::chineseAddressRanges(1, line).empty() ? 0 : 1;
        // Stops at the first line that differs, since thousands of further reports would add
        // little.
        if (HasFailure())
            break;
    }
    EXPECT_GT(matched, 100); // the random lines do exercise matches
}

TEST(AddressFastPath, CharacterClassAgreesWithTheExpression)
{
    // One character between the keywords decides whether the run holds.
    const auto plain = plainExpression(0);
    // Covers each character up to U+FFFF, then only one in 61 up to U+2FFFF to keep the run short.
    for (char32_t c = 1; c < 0x30000; c += (c < 0x10000 ? 1 : 61)) {
        // Surrogates are halves of a pair and not characters of their own.
        if (c >= 0xD800 && c < 0xE000)
            continue;
        const QString line = QStringLiteral("市") + QString::fromUcs4(&c, 1) + QStringLiteral("区路");
        const auto expected = rules::regexUtf16Ranges(*plain, line);
        const auto fast = rules::chineseAddressRanges(0, line);
        ASSERT_EQ(describe(fast), describe(expected)) << "U+" << std::hex << uint32_t(c);
    }
}

TEST(AddressFastPath, LongLineWithoutMatch)
{
    const QString line = repeated(QStringLiteral("市区"), 100);
    EXPECT_TRUE(rules::chineseAddressRanges(0, line).empty());
    EXPECT_TRUE(rules::chineseAddressRanges(1, line).empty());
    // 100 times two characters and the closing two make 202 units, which have to come back as one
    // range and not as several pieces. The line above without the ending must give none.
    const QString longMatch = repeated(QStringLiteral("市区"), 100) + QStringLiteral("路号");
    EXPECT_EQ(describe(rules::chineseAddressRanges(0, longMatch)), "[0,202)");
}
