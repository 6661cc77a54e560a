/*
 * Feeds literal text lines to the phone number detector and compares what comes back with expected
 * substrings. The table tests go through runCases, which builds a detector for the region of each
 * row and lets found turn its ranges into text. The last two tests skip the tables: one compares
 * raw ranges and region lists, the other puts the detector inside a SensitivePatternMatcher and
 * compares whole matches with category, text and range.
 */
#include "detection/PhoneNumberDetector.h"
#include "detection/SensitivePatternMatcher.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace pardella;

namespace {

// The literal must end in a zero unit and hold none earlier, since fromUtf16 without a size reads
// up to the first one.
QString q(const char16_t* s) { return QString::fromUtf16(s); }

// Keeps the order in which the detector reports its ranges, so a row with two numbers also checks
// their order.
QStringList found(const PhoneNumberDetector& d, const QString& line)
{
    QStringList out;
    for (const TextRange& r : d.find(line))
        out << line.mid(r.start, r.length());
    return out;
}

struct Case {
    const char* region;
    const char16_t* line;
    // An empty list is a real expectation: the detector must report nothing for this line.
    QStringList expected;
};

void runCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // A fresh detector for each row, so no result can depend on the rows before it.
        const RegionalPhoneNumberDetector d(QString::fromLatin1(c.region));
        EXPECT_EQ(found(d, q(c.line)), c.expected) << c.region << ": " << q(c.line).toStdString();
    }
}

} // namespace

TEST(PhoneDetector, NationalFormsOfTheMainRegionsWhateverTheUserRegion)
{
    // The same ten rows must give the same result for all three user regions, DE included,
    // although none of the numbers is a German one.
    for (const char* region : {"CN", "US", "DE"}) {
        SCOPED_TRACE(region);
        runCases({
            {region, u"手机 138 0013 8000", {"138 0013 8000"}},
            {region, u"联系电话：010-6234 5678", {"010-6234 5678"}},
            {region, u"(0755) 8888 9999 转 2", {"(0755) 8888 9999"}},
            {region, u"客服热线 400-810-8888", {"400-810-8888"}},
            {region, u"香港辦事處 Tel 2345 6789", {"2345 6789"}},
            {region, u"有事打我手機 0912-345-678 喔", {"0912-345-678"}},
            {region, u"聯絡我 0912 345 678 謝謝", {"0912 345 678"}},
            {region, u"台北 (02) 2345-6789", {"(02) 2345-6789"}},
            // Two numbers in one run of digits are read one by one.
            {region, u"电话 010 6234 5678 13800138000", {"010 6234 5678", "13800138000"}},
            {region, u"0912-345-678 0922-111-222", {"0912-345-678", "0922-111-222"}},
        });
    }
}

TEST(PhoneDetector, InternationalFormAndTheUserRegion)
{
    // Country prefixes are part of the reported text, whether written as +44, 0086 or in
    // full-width brackets. The (415) line appears twice to show that the user region alone
    // decides: nothing for CN, the number for US.
    runCases({
        {"CN", u"Tel +44 20 7946 0958", {"+44 20 7946 0958"}},
        {"CN", u"客服 0086 10 6234 5678", {"0086 10 6234 5678"}},
        {"CN", u"+852 9123 4567 / +886 912 345 678", {"+852 9123 4567", "+886 912 345 678"}},
        {"CN", u"（+86）138 0013 8000", {"（+86）138 0013 8000"}},
        // National forms of other regions only for a user there.
        {"CN", u"Call (415) 555-2671 now", {}},
        {"US", u"Call (415) 555-2671 now", {"(415) 555-2671"}},
        {"US", u"1-800-555-0199 or 415.555.2671", {"1-800-555-0199", "415.555.2671"}},
        {"GB", u"Ring 020 7946 0958", {"020 7946 0958"}},
        {"GB", u"Ring 20 7946 0958", {}}, // the trunk 0 is missing
        {"DE", u"Telefon 030 12345678", {"030 12345678"}},
    });
}

TEST(PhoneDetector, AmountsDatesCodesAndColumnsAreNoNumbers)
{
    // "1 350.00 350.00" without its spaces and points is 13500035000, eleven digits starting with
    // 13 like a mobile number. "2500 2500" and "2023 0517" have the 4+4 grouping of the Hong Kong
    // number 2345 6789. One row does expect a number: a time ahead of it must not suppress it.
    runCases({
        // An invoice row of a quantity and two prices reads as a mobile number digit by digit.
        {"CN", u"Service 1 350.00 350.00", {}},
        {"CN", u"Service 1 250.00 250.00", {}},
        {"US", u"Consulting 2 1,250.00 2,500.00", {}},
        {"CN", u"Total 1 234,56 EUR", {}},
        {"CN", u"合计 ¥13,800.50", {}},
        {"CN", u"转账 13800 元 到账", {}},
        {"HK", u"Laptop 2500 2500", {}},
        {"HK", u"Subtotal 1500 3000", {}},
        {"CN", u"2023-05-17 14:30", {}},
        {"HK", u"Order 2023 0517", {}},
        {"CN", u"14:30 2345 6789", {"2345 6789"}},
        {"CN", u"IP 192.168.100.200", {}},
        {"CN", u"Version 10.0.19045.2965 v2.3.1", {}},
        {"CN", u"INV-2023-0517-8890", {}},
        {"CN", u"快递单号 SF1234567890123", {}},
        {"CN", u"Reference: QP-2026-88410", {}},
        {"CN", u"卡号 6222 0212 3456 7890", {}},
        {"CN", u"会员编号 1234 5678 9012 3456", {}},
        {"CN", u"坐标 39.9042, 116.4074", {}},
        {"CN", u"订单号 202305171234567", {}},
        {"CN", u"身份证 11010519491231002X", {}},
        {"CN", u"", {}},
    });
}

TEST(PhoneDetector, RangesAreUtf16UnitsOfTheLine)
{
    const RegionalPhoneNumberDetector d(QStringLiteral("CN"));
    // Four-byte characters ahead of the numbers; full-width digits count as digits.
    EXPECT_EQ(d.find(q(u"联系电话：13800138000 😀 +44 20 7946 0958")), (std::vector<TextRange>{{5, 16}, {20, 36}}));
    // Two units of text and eleven full-width digits, one unit each, give 2 to 13; the end is
    // exclusive.
    EXPECT_EQ(d.find(q(u"电话１３８００１３８０００")), (std::vector<TextRange>{{2, 13}}));
    // The user region comes first and is not listed again among the built-in ones; a lower-case
    // code is accepted and comes back in capitals.
    EXPECT_EQ(d.regions(), (QStringList{"CN", "HK", "TW"}));
    EXPECT_EQ(RegionalPhoneNumberDetector(QStringLiteral("us")).regions(), (QStringList{"US", "CN", "HK", "TW"}));
    // Pins the length of the code, not which region it names.
    EXPECT_EQ(defaultPhoneRegion().size(), 2);
}

TEST(PhoneDetector, ThroughTheMatcher)
{
    using C = SensitiveCategory;
    const SensitivePatternMatcher matcher(std::make_shared<RegionalPhoneNumberDetector>(QStringLiteral("CN")),
                                          nullptr);
    const CategorySet phone{C::phone};
    // Expects exactly one match, so a number reported twice fails as surely as a missing one.
    auto one = [](const QString& text, int start, int end) {
        return std::vector<SensitiveTextMatch>{{C::phone, text, {start, end}}};
    };
    // Found by the detector alone (no rule has these forms).
    EXPECT_EQ(matcher.findMatches(q(u"客服 0086 10 6234 5678"), phone, {}), one(q(u"0086 10 6234 5678"), 3, 20));
    EXPECT_EQ(matcher.findMatches(q(u"有事打我手機 0912-345-678 喔"), phone, {}), one(q(u"0912-345-678"), 7, 19));
    // The same line without a detector gives nothing, which shows that the first match above came
    // from the detector and not from a rule.
    EXPECT_TRUE(SensitivePatternMatcher(nullptr, nullptr).findMatches(q(u"客服 0086 10 6234 5678"), phone, {}).empty());
    // Found by the plus rule and the detector: reported once.
    EXPECT_EQ(matcher.findMatches(q(u"Tel +44 20 7946 0958"), phone, {}), one(q(u"+44 20 7946 0958"), 4, 20));
    // What the detector turns down must not come back through one of the matcher's own rules.
    EXPECT_TRUE(matcher.findMatches(q(u"日期 2023-05-17"), phone, {}).empty());
    EXPECT_TRUE(matcher.findMatches(q(u"Service 1 350.00 350.00"), phone, {}).empty());
}
