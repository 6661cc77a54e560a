/*
 * Checks which parts of a text line the matcher reports as sensitive, and with what category, text
 * and range. Most tests are tables: runCases builds a matcher for each row, gives it fake phone
 * and address detectors with the row's fixed ranges, and compares the complete result, order
 * included. Two kinds of offsets meet here: the detectors speak in UTF-16 units, while expected
 * ranges count characters as a reader sees them, with the end excluded. The last tests call the
 * matcher directly, once with every category on one line and once from several threads.
 */
#include "detection/SensitivePatternMatcher.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <ostream>
#include <thread>

using namespace pardella;
using C = SensitiveCategory;

namespace pardella {
// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of
// SensitiveTextMatch and not in the unnamed one below; failures then show readable matches.
void PrintTo(const SensitiveTextMatch& m, std::ostream* os)
{
    *os << rawValue(m.category) << " \"" << m.matchedText.toStdString() << "\" [" << m.range.start << ","
        << m.range.end << ")";
}
} // namespace pardella

namespace {

// Detectors that report fixed UTF-16 ranges, whatever the line.
struct FixedPhones final : PhoneNumberDetector {
    // These are UTF-16 offsets, unlike the ranges in the expected matches. They may be out of
    // bounds on purpose, to see that the matcher copes.
    std::vector<TextRange> ranges;
    std::vector<TextRange> find(const QString&) const override { return ranges; }
};
struct FixedAddresses final : AddressDetector {
    std::vector<TextRange> ranges;
    std::vector<TextRange> find(const QString&) const override { return ranges; }
};

// One table row. Fields are filled by position, so a row that needs only address ranges must write
// empty braces for the keywords and the phone ranges before them.
struct Case {
    const char* name;
    QString line;
    CategorySet categories;
    std::vector<SensitiveTextMatch> expected;
    QStringList keywords = {};
    std::vector<TextRange> phoneRanges = {};
    std::vector<TextRange> addressRanges = {};
};

// Text and range are given separately because they can differ in extent: a phone reported by a
// detector has its text trimmed but keeps the wider range.
SensitiveTextMatch M(C c, const QString& text, int start, int end) { return {c, text, {start, end}}; }

// The ranges are set before the matcher gets the detectors, and every row has its own set, so
// nothing carries over from one row to the next. A row with no ranges tests the matcher's own
// rules alone.
void runCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        auto phones = std::make_shared<FixedPhones>();
        phones->ranges = c.phoneRanges;
        auto addresses = std::make_shared<FixedAddresses>();
        addresses->ranges = c.addressRanges;
        const SensitivePatternMatcher matcher(phones, addresses);
        EXPECT_EQ(matcher.findMatches(c.line, c.categories, c.keywords), c.expected)
            << c.name << ": " << c.line.toStdString();
    }
}

CategorySet allCategories() { return CategorySet(allSensitiveCategories.begin(), allSensitiveCategories.end()); }

const QString q(const char16_t* s) { return QString::fromUtf16(s); }

} // namespace

TEST(PatternMatcher, RuleHitsAndNearMisses)
{
    const CategorySet phone{C::phone}, id{C::idCard}, contact{C::contactAndOrder};
    // No row sets detector ranges, so every phone found here comes from a rule. Ranges leave out
    // the label or word before the value: "SSN " takes up 0 to 4 and the number runs from 4 to 15.
    // A bare number such as 1,234 is no amount without a sign, unit or currency code.
    runCases({
        {"plus and digits", q(u"+86 138 0013 8000"), phone, {M(C::phone, q(u"+86 138 0013 8000"), 0, 17)}},
        {"plus, too few digits", q(u"+1 23 45"), phone, {}},
        {"area code in parentheses", q(u"Tel (650) 253-0000"), phone, {M(C::phone, q(u"(650) 253-0000"), 4, 18)}},
        {"full-width parentheses", q(u"（650）253-0000"), phone, {M(C::phone, q(u"（650）253-0000"), 0, 13)}},
        {"area code starting with 1", q(u"(150) 253-0000"), phone, {}},
        {"UK mobile", q(u"07911 123456"), phone, {M(C::phone, q(u"07911 123456"), 0, 12)}},
        {"UK mobile, short", q(u"07911 12345"), phone, {}},
        {"Japanese mobile", q(u"090-1234-5678"), phone, {M(C::phone, q(u"090-1234-5678"), 0, 13)}},
        {"Japanese, wrong prefix", q(u"060-1234-5678"), phone, {}},
        {"Korean mobile", q(u"010-1234-5678"), phone, {M(C::phone, q(u"010-1234-5678"), 0, 13)}},
        {"Korean, wrong prefix", q(u"012-1234-5678"), phone, {}},
        {"Australian mobile", q(u"0412 345 678"), phone, {M(C::phone, q(u"0412 345 678"), 0, 12)}},
        {"Australian, short", q(u"0412 345 67"), phone, {}},
        {"Chinese mobile", q(u"手机13800138000"), phone, {M(C::phone, q(u"13800138000"), 2, 13)}},
        {"mobile with 86", q(u"8613800138000"), phone, {M(C::phone, q(u"8613800138000"), 0, 13)}},
        {"mobile, second digit 2", q(u"12800138000"), phone, {}},
        {"mobile inside a longer number", q(u"138001380001"), phone, {}},
        {"landline", q(u"021-87654321"), phone, {M(C::phone, q(u"021-87654321"), 0, 12)}},
        {"landline, short", q(u"021-876543"), phone, {}},
        {"licence plate", q(u"车牌 京A12345"), contact, {M(C::contactAndOrder, q(u"京A12345"), 3, 10)}},
        {"plate with I", q(u"京I12345"), contact, {}},
        {"social security number", q(u"SSN 123-45-6789"), id, {M(C::idCard, q(u"123-45-6789"), 4, 15)}},
        {"SSN, extra digit", q(u"123-45-67890"), id, {}},
        {"insurance number", q(u"AB 12 34 56 C"), id, {M(C::idCard, q(u"AB 12 34 56 C"), 0, 13)}},
        {"insurance, wrong suffix", q(u"AB 12 34 56 E"), id, {}},
        {"MRZ first line", q(u"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"), id,
         {M(C::idCard, q(u"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"), 0, 44)}},
        {"MRZ, single filler", q(u"ABCDEFGHI<ABCDE"), id, {}},
        {"passport", q(u"护照 E12345678"), id, {M(C::idCard, q(u"E12345678"), 3, 12)}},
        {"passport, letter form", q(u"EA1234567"), id, {M(C::idCard, q(u"EA1234567"), 0, 9)}},
        {"passport, letter I", q(u"EI1234567"), id, {}},
        {"e-mail", q(u"mail alice.b@example.com"), {C::email}, {M(C::email, q(u"alice.b@example.com"), 5, 24)}},
        {"e-mail without domain", q(u"alice@example"), {C::email}, {}},
        {"IPv4", q(u"host 192.168.1.1"), {C::ipv4}, {M(C::ipv4, q(u"192.168.1.1"), 5, 16)}},
        {"five groups", q(u"1.2.3.4.5"), {C::ipv4}, {M(C::ipv4, q(u"1.2.3.4"), 0, 7)}},
        {"IPv4, 256", q(u"256.1.1.1"), {C::ipv4}, {}},
        {"amount with sign", q(u"合计 ¥1,234.50"), {C::amount}, {M(C::amount, q(u"¥1,234.50"), 3, 12)}},
        {"amount with unit", q(u"100元"), {C::amount}, {M(C::amount, q(u"100元"), 0, 4)}},
        {"amount with code", q(u"USD 20"), {C::amount}, {M(C::amount, q(u"USD 20"), 0, 6)}},
        {"number alone", q(u"1,234"), {C::amount}, {}},
    });
}

// Characters 7 to 14 of an 18-character number are read as year, month and day, and the day must
// exist in the calendar: 2000 is a leap year because 400 divides it, while 1900 is not. The check
// character is not judged: for 110105200002290012 the standard weighted sum is 130, which leaves 9
// modulo 11 and calls for a final 3, yet the number is accepted.
TEST(PatternMatcher, ResidentIdDateCheck)
{
    const CategorySet id{C::idCard};
    runCases({
        {"real date", q(u"11010519491231002X"), id, {M(C::idCard, q(u"11010519491231002X"), 0, 18)}},
        {"30 February", q(u"110105199002300012"), id, {}},
        {"31 April", q(u"110105199004310012"), id, {}},
        {"29 February 2000", q(u"110105200002290012"), id, {M(C::idCard, q(u"110105200002290012"), 0, 18)}},
        {"29 February 1900", q(u"110105190002290012"), id, {}},
        // An 18-character zone fragment whose 7th to 14th characters are no date is dropped too.
        {"zone fragment", q(u"ABCDEFGHI<<ABCDEFG"), id, {}},
        {"zone fragment of 19", q(u"ABCDEFGHI<<ABCDEFGH"), id, {M(C::idCard, q(u"ABCDEFGHI<<ABCDEFGH"), 0, 19)}},
    });
}

// What a phone detector reports is filtered before it counts. Whole dates, nine digits without any
// grouping, and numbers with too few or too many digits (6 and 16 here) are dropped, as are ranges
// that do not fit the line or that split a character.
TEST(PatternMatcher, PhoneDetectorFilters)
{
    const CategorySet phone{C::phone};
    // In the trimmed row the range 0 to 12 takes in a space on either side of the ten digits; the
    // text loses them but the range does not. In the emoji row offset 1 falls inside the first
    // character, which is four UTF-16 units long, so it has no character offset to map to.
    runCases({
        {"whole date", q(u"2023-05-17"), phone, {}, {}, {{0, 10}}},
        {"nine bare digits", q(u"123456789"), phone, {}, {}, {{0, 9}}},
        {"nine digits in groups", q(u"123 456 789"), phone, {M(C::phone, q(u"123 456 789"), 0, 11)}, {}, {{0, 11}}},
        {"trimmed text, untrimmed range", q(u" 5551234567 x"), phone, {M(C::phone, q(u"5551234567"), 0, 12)}, {},
         {{0, 12}}},
        {"six digits", q(u"123-456"), phone, {}, {}, {{0, 7}}},
        {"sixteen digits", q(u"1234 5678 9012 3456"), phone, {}, {}, {{0, 19}}},
        // The rule already found the number; the detector's wider range is not added.
        {"found by a rule", q(u" 13800138000"), phone, {M(C::phone, q(u"13800138000"), 1, 12)}, {}, {{0, 12}}},
        {"range inside a character", q(u"👍🏽 555 123 4567"), phone, {}, {}, {{1, 18}}},
        {"range past the end", q(u"555 123 4567"), phone, {}, {}, {{0, 40}}},
        {"detector off with the category", q(u"555 123 4567"), {C::email}, {}, {}, {{0, 12}}},
    });
}

// An IBAN must leave 1 modulo 97 once its first four characters are moved to the end and letters
// are turned into numbers, so changing GB82 to GB83 alone rejects it. The text keeps the spaces
// between groups, but the word IBAN before it is not part of the match.
TEST(PatternMatcher, BankCardsAndIbans)
{
    const CategorySet bank{C::bankCard};
    // In the last row the card would be 19 characters long and the phone is 18, so settling the
    // overlap by length alone would choose the card. Phones therefore have to be found before
    // cards are looked for.
    runCases({
        {"IBAN in groups", q(u"IBAN GB82 WEST 1234 5698 7654 32"), bank,
         {M(C::bankCard, q(u"GB82 WEST 1234 5698 7654 32"), 5, 32)}},
        {"IBAN, wrong check digit", q(u"IBAN GB83 WEST 1234 5698 7654 32"), bank, {}},
        {"card in groups", q(u"卡号 4111 1111 1111 1111"), bank, {M(C::bankCard, q(u"4111 1111 1111 1111"), 3, 22)}},
        // A phone match found before keeps its digits out of every card (the longer card
        // would otherwise win the overlap).
        {"card overlapping a phone", q(u"+86 4111 1111 1111 1111"), {C::bankCard, C::phone},
         {M(C::phone, q(u"+86 4111 1111 1111"), 0, 18)}},
    });
}

// A value starts after its label and any separator, and runs until punctuation, the next label or
// a match of another kind ends it. Contact values are cut around phones and e-mails, and the part
// behind the cut is kept as a match of its own.
TEST(PatternMatcher, LabelValues)
{
    const CategorySet contact{C::contactAndOrder};
    // In the row cut around a phone, the piece after the number is reported from 19 to 24 with the
    // word 地址 still in it, as it is the remainder of the first value and not a new label's value.
    // The social value keeps the phone number inside it, 18 characters against 11. "Username:"
    // also ends in a contact label, but only the social match is reported.
    runCases({
        {"stops at the comma", q(u"姓名：张三，性别男"), contact, {M(C::contactAndOrder, q(u"张三"), 3, 5)}},
        {"stops at the next identity label", q(u"姓名张三性别男民族汉"), contact, {M(C::contactAndOrder, q(u"张三"), 2, 4)}},
        {"spaced label", q(u"姓 名: 王五"), contact, {M(C::contactAndOrder, q(u"王五"), 5, 7)}},
        // 民族路, 民族大道: streets named after the word, not the ethnicity label.
        {"street named 民族", q(u"联系地址：南宁市青秀区民族大道100号"), contact,
         {M(C::contactAndOrder, q(u"南宁市青秀区民族大道100号"), 5, 19)}},
        {"traditional street named 民族", q(u"聯絡地址：臺南市中西區民族路二段76號"), contact,
         {M(C::contactAndOrder, q(u"臺南市中西區民族路二段76號"), 5, 19)}},
        {"cut around a phone", q(u"收件人 李四 13800138000 地址 北京"), {C::contactAndOrder, C::phone},
         {M(C::contactAndOrder, q(u"李四"), 4, 6), M(C::phone, q(u"13800138000"), 7, 18),
          M(C::contactAndOrder, q(u"地址 北京"), 19, 24)}},
        {"cut around an e-mail", q(u"Name: Bob bob@example.com"), {C::contactAndOrder, C::email},
         {M(C::contactAndOrder, q(u"Bob"), 6, 9), M(C::email, q(u"bob@example.com"), 10, 25)}},
        {"social value is never cut", q(u"Telegram: @alice 13800138000"), {C::socialAccount, C::phone},
         {M(C::socialAccount, q(u"@alice 13800138000"), 10, 28)}},
        {"username and name", q(u"Username: alice"), {C::socialAccount, C::contactAndOrder},
         {M(C::socialAccount, q(u"alice"), 10, 15)}},
        {"case-insensitive label", q(u"ORDER NO. A-1029"), contact, {M(C::contactAndOrder, q(u"A-1029"), 10, 16)}},
    });
}

// Addresses come from the matcher's own expressions and from the address detector, and both are
// reconciled with contact values found earlier. The result never holds the same stretch twice.
TEST(PatternMatcher, Addresses)
{
    const CategorySet contact{C::contactAndOrder};
    // For the row that joins a label value, the value starts at 6 and the detector's range 16 to
    // 39 runs past its end, so one match from 6 to 39 replaces both. In the last row the range
    // starts at 12, exactly where the rule's match ends; touching is not overlapping, so it stays
    // separate. Its leading space remains in the text, whereas phone texts are trimmed.
    runCases({
        {"Chinese address", q(u"北京市朝阳区建国路88号"), contact, {M(C::contactAndOrder, q(u"北京市朝阳区建国路88号"), 0, 12)}},
        {"address after a label", q(u"住址：北京市朝阳区建国路88号"), contact,
         {M(C::contactAndOrder, q(u"北京市朝阳区建国路88号"), 3, 15)}},
        {"district, road and number", q(u"到 海淀区中关村大街27号 取件"), contact,
         {M(C::contactAndOrder, q(u"海淀区中关村大街27号"), 2, 13)}},
        {"street address", q(u"Ship to 1600 Amphitheatre Parkway, Mountain View"), contact,
         {M(C::contactAndOrder, q(u"1600 Amphitheatre Parkway, Mountain View"), 8, 48)}},
        // An address overlapping contact values found before adds nothing, unless it reaches
        // past their end: then it is joined with them.
        {"detector inside a rule", q(u"北京市朝阳区建国路88号 Room 5"), contact,
         {M(C::contactAndOrder, q(u"北京市朝阳区建国路88号"), 0, 12)}, {}, {}, {{2, 12}}},
        {"address over the label before a value", q(u"住址北京市朝阳区建国路88号"), contact,
         {M(C::contactAndOrder, q(u"北京市朝阳区建国路88号"), 2, 14)}},
        {"detector beyond a rule", q(u"北京市朝阳区建国路88号 Room 5"), contact,
         {M(C::contactAndOrder, q(u"北京市朝阳区建国路88号 Room 5"), 0, 19)}, {}, {}, {{0, 19}}},
        {"street beyond a label value", q(u"Address: 742 Evergreen Terrace, Austin, TX"), contact,
         {M(C::contactAndOrder, q(u"742 Evergreen Terrace, Austin, TX"), 9, 42)}},
        {"detector joining a label value", q(u"Name: Bob Smith 12 Main St, Springfield"), contact,
         {M(C::contactAndOrder, q(u"Bob Smith 12 Main St, Springfield"), 6, 39)}, {}, {}, {{16, 39}}},
        {"flat before a street expression", q(u"Ship to: Flat 2, 10 Downing Street, London SW1A 2AA"), contact,
         {M(C::contactAndOrder, q(u"Flat 2, 10 Downing Street, London SW1A 2AA"), 9, 51)}, {}, {}, {{9, 51}}},
        {"detector inside a label value", q(u"收件人：李四 阳光小区5栋"), contact,
         {M(C::contactAndOrder, q(u"李四 阳光小区5栋"), 4, 13)}, {}, {}, {{7, 13}}},
        {"detector range kept untrimmed", q(u"北京市朝阳区建国路88号 Room 5"), contact,
         {M(C::contactAndOrder, q(u"北京市朝阳区建国路88号"), 0, 12), M(C::contactAndOrder, q(u" Room 5"), 12, 19)}, {},
         {}, {{12, 19}}},
    });
}

// Keywords are plain text, not expressions: they are trimmed, the ideographic space included,
// compared without regard to case, and skipped when nothing is left. The reported text is taken
// from the line, so SECRET yields "Secret".
TEST(PatternMatcher, CustomKeywords)
{
    const CategorySet kw{C::customKeyword};
    // When two keywords overlap, the longer wins, and at equal length the one that starts first,
    // whatever their order in the list: "abcd" at 0 beats "cdef" at 2. The letter e followed by a
    // combining accent is one character, so a keyword that ends between the two does not match.
    runCases({
        {"full stop is literal", q(u"axb a.b"), kw, {M(C::customKeyword, q(u"a.b"), 4, 7)}, {q(u"a.b")}},
        {"case ignored", q(u"my Secret"), kw, {M(C::customKeyword, q(u"Secret"), 3, 9)}, {q(u"SECRET")}},
        {"trimmed", q(u"code red"), kw, {M(C::customKeyword, q(u"red"), 5, 8)}, {q(u"\u3000 red \t")}},
        {"spaces only", q(u"a b c"), kw, {}, {q(u"   "), QString()}},
        {"listed twice", q(u"abc"), kw, {M(C::customKeyword, q(u"abc"), 0, 3)}, {q(u"abc"), q(u"abc")}},
        {"overlap, equal length", q(u"abcdef"), kw, {M(C::customKeyword, q(u"abcd"), 0, 4)}, {q(u"cdef"), q(u"abcd")}},
        {"overlap, longer wins", q(u"abcdef"), kw, {M(C::customKeyword, q(u"bcdef"), 1, 6)}, {q(u"abc"), q(u"bcdef")}},
        {"regex characters", q(u"a+b (c)"), kw, {M(C::customKeyword, q(u"(c)"), 4, 7)}, {q(u"(c)")}},
        {"ends inside a character", q(u"e\u0301"), kw, {}, {q(u"e")}},
        {"category off", q(u"abc"), {C::phone}, {}, {q(u"abc")}},
        {"no category at all", q(u"abc 13800138000"), {}, {}, {q(u"abc")}},
    });
}

// Matches of all categories compete by length first; category priority decides when the ranges are
// the same. Only a match that survives can remove others, and ranges that merely touch do not
// conflict.
TEST(PatternMatcher, OverlapResolution)
{
    const CategorySet kwPhone{C::customKeyword, C::phone};
    // In the row named "third match" the ranges are 0 to 6, 4 to 9 and 7 to 10. The first is
    // longest and removes the second, so the third has nothing left to lose against, although it
    // overlaps the second at 7 to 9.
    runCases({
        {"longer phone over a keyword", q(u"13800138000"), kwPhone, {M(C::phone, q(u"13800138000"), 0, 11)},
         {q(u"138001")}},
        {"longer keyword over a phone", q(u"call 13800138000"), kwPhone,
         {M(C::customKeyword, q(u"call 13800138000"), 0, 16)}, {q(u"call 13800138000")}},
        {"identity number over phone on the same range", q(u"123-45-6789"), {C::idCard, C::phone},
         {M(C::idCard, q(u"123-45-6789"), 0, 11)}, {}, {{0, 11}}},
        // The longest removes the middle one, which no longer removes the shortest.
        {"third match", q(u"abcdefghij"), {C::customKeyword},
         {M(C::customKeyword, q(u"abcdef"), 0, 6), M(C::customKeyword, q(u"hij"), 7, 10)},
         {q(u"hij"), q(u"efghi"), q(u"abcdef")}},
        {"touching ranges", q(u"abcdef"), {C::customKeyword},
         {M(C::customKeyword, q(u"abc"), 0, 3), M(C::customKeyword, q(u"def"), 3, 6)}, {q(u"def"), q(u"abc")}},
    });
}

// Ranges count visible characters, not UTF-16 units. The family emoji is three pairs and two
// joiners, 8 units but one character, so after it and a space the number starts at 2 and not at 9.
// A flag, a letter with its combining mark and a CR LF pair count as one as well.
TEST(PatternMatcher, CharacterOffsets)
{
    const CategorySet phone{C::phone};
    // Eleven characters, so in each row the end is the start plus 11.
    const QString number = q(u"13800138000");
    runCases({
        {"emoji sequence", q(u"👨‍👩‍👧 13800138000"), phone, {M(C::phone, number, 2, 13)}},
        {"flag", q(u"🇨🇳13800138000"), phone, {M(C::phone, number, 1, 12)}},
        {"combining mark", q(u"e\u0301 13800138000"), phone, {M(C::phone, number, 2, 13)}},
        {"CJK", q(u"联系电话：13800138000"), phone, {M(C::phone, number, 5, 16)}},
        {"full-width space", q(u"电话\u300013800138000"), phone, {M(C::phone, number, 3, 14)}},
        {"CR LF", q(u"\r\n13800138000"), phone, {M(C::phone, number, 1, 12)}},
        {"keyword after emoji", q(u"👩🏽‍💻 秘密"), {C::customKeyword}, {M(C::customKeyword, q(u"秘密"), 2, 4)}, {q(u"秘密")}},
    });
}

// The combined result is sorted by position in the line, not by category, and no two ranges
// overlap. The name is both a keyword and a label value from 3 to 5, and it is reported once.
TEST(PatternMatcher, EverythingAtOnceIsOrderedAndDisjoint)
{
    // Null is accepted for both detectors.
    const SensitivePatternMatcher matcher(nullptr, nullptr);
    const QString line = q(u"姓名：张三，手机 13800138000，邮箱 zs@example.com，卡号 4111 1111 1111 1111，住址：北京市朝阳区建国路88号");
    const auto found = matcher.findMatches(line, allCategories(), {q(u"张三")});
    const std::vector<SensitiveTextMatch> expected = {
        M(C::customKeyword, q(u"张三"), 3, 5), // equal range: the keyword has the higher priority
        M(C::phone, q(u"13800138000"), 9, 20),
        M(C::email, q(u"zs@example.com"), 24, 38),
        M(C::bankCard, q(u"4111 1111 1111 1111"), 42, 61),
        M(C::contactAndOrder, q(u"北京市朝阳区建国路88号"), 65, 77),
    };
    EXPECT_EQ(found, expected);
}

// One const matcher is shared by all threads without a lock, so findMatches must not change any
// state that is not protected. Any cache added behind it has to keep this true.
TEST(PatternMatcher, SafeOnSeveralThreads)
{
    const SensitivePatternMatcher matcher; // real phone detector
    const QStringList lines = {
        q(u"姓名：张三，手机 13800138000"), q(u"Call (650) 253-0000 or mail a@b.co"),
        q(u"卡号 4111 1111 1111 1111"),     q(u"北京市朝阳区建国路88号 3号楼"),
        q(u"742 Evergreen Terrace, Austin, TX 78701"), q(u"有事打我手機 0912-345-678 喔"),
    };
    const CategorySet all = allCategories();
    std::vector<std::vector<SensitiveTextMatch>> reference;
    // The reference is filled on this thread before the others start; from then on it is only
    // read.
    for (const QString& l : lines)
        reference.push_back(matcher.findMatches(l, all, {q(u"楼")}));
    // The threads only count differences, 4 * 100 * 6 = 2400 comparisons in all, and the single
    // check follows once they are done.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 100; ++round)
                for (qsizetype i = 0; i < lines.size(); ++i)
                    if (matcher.findMatches(lines[i], all, {q(u"楼")}) != reference[size_t(i)])
                        ++mismatches;
        });
    // The threads hold references to the locals above, so they must end before those go out of
    // scope; destroying a thread that was not joined would also terminate the program.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}
