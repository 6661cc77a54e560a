#include "PatternRules.h"

#include <unicode/regex.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <memory>

namespace pardella::rules {

// The expressions are kept verbatim as UTF-8 raw literals.
const std::array<PatternRule, 18> patternRules = {{
    {SensitiveCategory::phone, R"RX((?<![\d+])\+\d(?:[ \t().-]?\d){6,14}(?![\d-]))RX",
     RuleNeeds::decimalDigit},
    {SensitiveCategory::phone, R"RX((?<!\d)(?:[(（][2-9]\d{2}[)）][ \t]*|[2-9]\d{2}[-–—. \t])[2-9]\d{2}[-–—. \t]\d{4}(?!\d))RX",
     RuleNeeds::decimalDigit},
    {SensitiveCategory::phone, R"RX((?<!\d)07\d{3}[\s-]?\d{6}(?!\d))RX",
     RuleNeeds::decimalDigit},
    {SensitiveCategory::phone, R"RX((?<!\d)0(?:[789]0|50)[\s-]?\d{4}[\s-]?\d{4}(?!\d))RX",
     RuleNeeds::decimalDigit},
    {SensitiveCategory::phone, R"RX((?<!\d)01[016789][\s-]?\d{3,4}[\s-]?\d{4}(?!\d))RX",
     RuleNeeds::decimalDigit},
    {SensitiveCategory::phone, R"RX((?<!\d)04\d{2}[\s-]?\d{3}[\s-]?\d{3}(?!\d))RX",
     RuleNeeds::decimalDigit},
    {SensitiveCategory::phone, R"RX((?<!\d)(?:\+?86[\s-]?)?1[3-9]\d(?:[\s-]?\d{4}){2}(?!\d))RX",
     RuleNeeds::decimalDigit},
    {SensitiveCategory::phone, R"RX((?<!\d)0\d{2,3}[\s-]?\d{7,8}(?!\d))RX",
     RuleNeeds::decimalDigit},
    {SensitiveCategory::contactAndOrder, R"RX([京津沪渝冀豫云辽黑湘皖鲁新苏浙赣鄂桂甘晋蒙陕吉闽贵粤青藏川宁琼][A-HJ-NP-Z][A-HJ-NP-Z0-9]{5,6})RX",
     RuleNeeds::nothing},
    {SensitiveCategory::idCard, R"RX((?<!\d)\d{3}-\d{2}-\d{4}(?!\d))RX",
     RuleNeeds::decimalDigit},
    {SensitiveCategory::idCard, R"RX((?<![A-Za-z0-9])[A-CEGHJ-PR-TW-Z]{2}\s?\d{2}\s?\d{2}\s?\d{2}\s?[A-D](?![A-Za-z0-9]))RX",
     RuleNeeds::decimalDigit},
    {SensitiveCategory::idCard, R"RX([PIACV]<[A-Z]{3}[A-Z0-9<]{15,})RX",
     RuleNeeds::lessThan},
    {SensitiveCategory::idCard, R"RX([A-Z0-9<]{9,}<{2,}[A-Z0-9<]{5,})RX",
     RuleNeeds::lessThan},
    {SensitiveCategory::idCard, R"RX((?<!\d)[1-9]\d{5}(?:19|20)\d{2}(?:0[1-9]|1[0-2])(?:0[1-9]|[12]\d|3[01])\d{3}[\dXx](?!\d))RX",
     RuleNeeds::decimalDigit},
    {SensitiveCategory::idCard, R"RX((?<![A-Za-z0-9])(?:E[A-HJ-NP-Z]\d{7}|[EG]\d{8})(?![A-Za-z0-9]))RX",
     RuleNeeds::decimalDigit},
    {SensitiveCategory::email, R"RX([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})RX",
     RuleNeeds::at},
    {SensitiveCategory::ipv4, R"RX((?<!\d)(?:(?:25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\.){3}(?:25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(?!\d))RX",
     RuleNeeds::digitAndFullStop},
    {SensitiveCategory::amount, R"RX((?:(?:¥|￥|\$|€|£|₩|USD|EUR|GBP|CAD|AUD|JPY|SGD|CHF|HKD|TWD|KRW|RMB|CNY)\s?\d[\d,]*(?:\.\d{1,2})?|\d[\d,]*(?:\.\d{1,2})?\s?(?:万元|元|USD|EUR|GBP|CAD|AUD|JPY|SGD|CHF)))RX",
     RuleNeeds::decimalDigit},
}};

const char* const socialAccountLabelPattern = R"RX((?:微信号|微信|WeChat|wxid|WhatsApp|Telegram|Discord|Instagram|Twitter|TikTok|Username|Handle))RX";
const char* const contactLabelPattern =
    R"RX((?:真实姓名|收件人|联系人|持卡人|就诊人|乘车人|姓\s*名|户\s*名|收货地址|详细地址|家庭住址|联系地址|住\s*址|地\s*址|出\s*生|签\s*发\s*机\s*关|有\s*效\s*期\s*限|订单编号|订单号|运单号|快递单号|流水号|工号|学号|纳税人识别号|统一社会信用代码|车牌号|Billing\s+Address|Shipping\s+Address|Date\s+of\s+Birth|Driver'?s?\s+License|License\s+No\.?|Passport\s+No\.?|Account\s+No\.?|Account\s+Number|Routing\s+No\.?|Tracking\s+No\.?|Invoice\s+No\.?|Order\s+No\.?|Order\s+ID|Member\s+ID|Full\s+Name|Cardholder|Customer|Recipient|Address|Name|DOB))RX";
const char* const labelValueSuffix =
    R"RX(\s*[:：]?\s*([^\n\r，,；;]+?)(?=\s*(?:性\s*别|民\s*族(?![路街道巷弄村大])|公民身份号码|签\s*发\s*机\s*关|有\s*效\s*期\s*限|出\s*生|住\s*址|收货地址|家庭住址|姓\s*名)\s*[:：]?|[\n\r，,；;]|$))RX";
const std::array<const char*, 3> addressPatterns = {
    R"RX([\p{Han}0-9０-９A-Za-z·-]*(?:省|自治区|市)[\p{Han}0-9０-９A-Za-z·-]*(?:区|县|旗|市|镇|乡)[\p{Han}0-9０-９A-Za-z·-]*(?:路|街|道|巷|弄|村|社区|小区|广场|大厦|号|栋|幢|座|单元|楼|室)[\p{Han}0-9０-９A-Za-z·-]*)RX",
    R"RX((?:[\p{Han}0-9０-９A-Za-z·-]*(?:省|自治区|市))?[\p{Han}0-9０-９A-Za-z·-]{1,16}(?:区|县|旗|镇|乡)[\p{Han}0-9０-９A-Za-z·-]{1,24}(?:路|街|道|巷|弄|村|社区|小区|广场|大厦|花园|家园)[\p{Han}0-9０-９A-Za-z·-]*(?:号|栋|幢|座|单元|楼|室)[\p{Han}0-9０-９A-Za-z·-]*)RX",
    R"RX((?<!\d)\d{1,6}\s+[A-Za-z0-9][A-Za-z0-9.\- ]{1,36}\b(?:Street|St\.?|Avenue|Ave\.?|Road|Rd\.?|Boulevard|Blvd\.?|Drive|Dr\.?|Lane|Ln\.?|Way|Court|Ct\.?|Terrace|Parkway|Pkwy\.?|Place|Pl\.?|Circle|Cir\.?)\b(?:(?:,\s*|\s+(?:Apt|Suite|Ste|Unit|#)\.?\s*)[A-Za-z0-9.\- ]{1,30}){0,2})RX",
};
const char* const ibanPattern = R"RX((?<![A-Za-z0-9])[A-Z]{2}\d{2}(?:[ \t-]?[A-Z0-9]{4}){2,7}(?:[ \t-]?[A-Z0-9]{1,4})?(?![A-Za-z0-9]))RX";
const char* const datePattern = R"RX(^(?:\d{4}[-/.]\d{1,2}[-/.]\d{1,2}|\d{1,2}[-/.]\d{1,2}[-/.]\d{2,4})$)RX";
const char* const digitRunPattern = R"RX([0-9]+)RX";

namespace {

const icu::RegexPattern* compile(const char* utf8, uint32_t flags)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> p(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(utf8), flags, parseError, status));
    if (U_FAILURE(status))
        return nullptr;
    return p.release(); // kept for the life of the program, shared read-only
}

const icu::RegexPattern* compileLabel(const char* label)
{
    const std::string joined = std::string(label) + labelValueSuffix;
    return compile(joined.c_str(), UREGEX_CASE_INSENSITIVE);
}

} // namespace

const CompiledRules& compiledRules()
{
    static const CompiledRules compiled = [] {
        CompiledRules c;
        for (size_t i = 0; i < patternRules.size(); ++i)
            c.rules[i] = compile(patternRules[i].expression, 0);
        c.socialAccountLabel = compileLabel(socialAccountLabelPattern);
        c.contactLabel = compileLabel(contactLabelPattern);
        c.westernAddress = compile(addressPatterns[2], UREGEX_CASE_INSENSITIVE);
        c.iban = compile(ibanPattern, 0);
        c.date = compile(datePattern, 0);
        c.digitRun = compile(digitRunPattern, 0);
        return c;
    }();
    return compiled;
}

std::vector<TextRange> regexUtf16Ranges(const icu::RegexPattern& pattern, QStringView line, int group)
{
    std::vector<TextRange> out;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input(false, reinterpret_cast<const UChar*>(line.utf16()), int32_t(line.size()));
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(input, status));
    if (U_FAILURE(status) || !m)
        return out;
    while (m->find(status) && U_SUCCESS(status)) {
        const int32_t s = m->start(group, status);
        const int32_t e = m->end(group, status);
        if (U_FAILURE(status))
            break;
        if (s >= 0 && e >= s)
            out.push_back({int(s), int(e)});
    }
    return out;
}

// ---------------------------------------------------------------------------
// Chinese addresses without backtracking.
//
// Every piece of both expressions, keywords included, consists of characters of one class
// C, neither has lookarounds or anchors, and both end in C*. So a match never leaves a
// maximal run of C code points, it always extends to the end of that run (the final C*
// is greedy), and each run holds at most one match. What remains is where the match starts:
//  - expression 0 matches the whole run iff the run holds a K1 word, then a K2 word, then
//    a K3 word, in this order without overlap (the C* between them absorb the rest);
//  - expression 1 matches from the run start when the optional "C*(省|自治区|市)" part can
//    be used; otherwise from the earliest start s that has a K2' character at s + 1 ... s + 16,
//    followed by a K3' word 1 ... 24 characters later and a K4' word somewhere after it.
namespace {

using Words = std::vector<std::u32string>;

const Words k1Words = {U"省", U"自治区", U"市"};
const Words k2Words = {U"区", U"县", U"旗", U"市", U"镇", U"乡"};
const Words k3Words = {U"路", U"街", U"道", U"巷", U"弄", U"村", U"社区", U"小区", U"广场",
                       U"大厦", U"号", U"栋", U"幢", U"座", U"单元", U"楼", U"室"};
const Words k2Words1 = {U"区", U"县", U"旗", U"镇", U"乡"};
const Words k3Words1 = {U"路", U"街", U"道", U"巷", U"弄", U"村", U"社区", U"小区", U"广场", U"大厦", U"花园", U"家园"};
const Words k4Words1 = {U"号", U"栋", U"幢", U"座", U"单元", U"楼", U"室"};

const icu::UnicodeSet& addressCharacterClass()
{
    static const icu::UnicodeSet set = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeSet s(icu::UnicodeString::fromUTF8(R"RX([\p{Han}0-9０-９A-Za-z·\-])RX"), status);
        s.freeze();
        return s;
    }();
    return set;
}

// Ends of the words of `words` that occur at p and end at or before `limit`.
template <typename F>
void forWordsAt(const std::u32string& cps, int p, int limit, const Words& words, F&& onEnd)
{
    for (const auto& w : words) {
        const int e = p + int(w.size());
        if (e <= limit && cps.compare(size_t(p), w.size(), w) == 0)
            onEnd(e);
    }
}

// The earliest end of an occurrence of a word of `words` starting at or after `from`
// within [.., limit), or -1.
int earliestEnd(const std::u32string& cps, int from, int limit, const Words& words)
{
    int best = -1;
    for (int p = from; p < limit && (best < 0 || p < best); ++p)
        forWordsAt(cps, p, limit, words, [&](int e) {
            if (best < 0 || e < best)
                best = e;
        });
    return best;
}

// Start of the match of expression `which` inside the run [a, b) of code points, or -1.
int matchStartInRun(int which, const std::u32string& cps, int a, int b)
{
    if (which == 0) {
        int pos = a;
        for (const Words* k : {&k1Words, &k2Words, &k3Words}) {
            pos = earliestEnd(cps, pos, b, *k);
            if (pos < 0)
                return -1;
        }
        return a;
    }
    // Last start of a K4' word.
    int lastK4 = -1;
    for (int p = b - 1; p >= a && lastK4 < 0; --p)
        forWordsAt(cps, p, b, k4Words1, [&](int) { lastK4 = p; });
    if (lastK4 < 0)
        return -1;
    const int n = b - a;
    // k3[p - a]: a K3' word starts at p and ends at or before lastK4.
    std::vector<char> k3(size_t(n), 0);
    for (int p = a; p < b; ++p)
        forWordsAt(cps, p, lastK4, k3Words1, [&](int) { k3[size_t(p - a)] = 1; });
    // prefix sums of k3 for window queries
    std::vector<int> k3Sum(size_t(n) + 1, 0);
    for (int i = 0; i < n; ++i)
        k3Sum[size_t(i) + 1] = k3Sum[size_t(i)] + k3[size_t(i)];
    auto anyK3 = [&](int from, int to) { // positions [from, to] clipped to the run
        from = std::max(from, a);
        to = std::min(to, b - 1);
        return from <= to && k3Sum[size_t(to - a) + 1] - k3Sum[size_t(from - a)] > 0;
    };
    // tail[q - a]: a K2' character at q followed by a K3' word 1 ... 24 characters later.
    std::vector<char> tail(size_t(n), 0);
    for (int q = a; q < b; ++q) {
        bool k2 = false;
        forWordsAt(cps, q, b, k2Words1, [&](int) { k2 = true; });
        tail[size_t(q - a)] = k2 && anyK3(q + 2, q + 25);
    }
    std::vector<int> tailSum(size_t(n) + 1, 0);
    for (int i = 0; i < n; ++i)
        tailSum[size_t(i) + 1] = tailSum[size_t(i)] + tail[size_t(i)];
    auto anyTail = [&](int from, int to) {
        from = std::max(from, a);
        to = std::min(to, b - 1);
        return from <= to && tailSum[size_t(to - a) + 1] - tailSum[size_t(from - a)] > 0;
    };
    // With the optional prefix: a K1 word ending at e1, then 1 ... 16 characters, then the tail.
    for (int p = a; p < b; ++p) {
        bool found = false;
        forWordsAt(cps, p, b, k1Words, [&](int e1) { found = found || anyTail(e1 + 1, e1 + 16); });
        if (found)
            return a;
    }
    // Without it: the earliest s with a tail at s + 1 ... s + 16.
    for (int q = a + 1; q < b; ++q)
        if (tail[size_t(q - a)])
            return std::max(a, q - 16);
    return -1;
}

} // namespace

std::vector<TextRange> chineseAddressRanges(int which, QStringView line)
{
    std::vector<TextRange> out;
    const icu::UnicodeSet& cls = addressCharacterClass();
    // Code points of the line and the UTF-16 offset of each (plus the end).
    std::u32string cps;
    std::vector<int> offsets;
    cps.reserve(size_t(line.size()));
    offsets.reserve(size_t(line.size()) + 1);
    for (qsizetype i = 0; i < line.size();) {
        offsets.push_back(int(i));
        const char16_t u = line[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < line.size() && QChar::isLowSurrogate(line[i + 1].unicode())) {
            cps.push_back(QChar::surrogateToUcs4(u, line[i + 1].unicode()));
            i += 2;
        } else {
            cps.push_back(u);
            i += 1;
        }
    }
    offsets.push_back(int(line.size()));
    const int n = int(cps.size());
    for (int a = 0; a < n;) {
        if (!cls.contains(UChar32(cps[size_t(a)]))) {
            ++a;
            continue;
        }
        int b = a;
        while (b < n && cls.contains(UChar32(cps[size_t(b)])))
            ++b;
        const int s = matchStartInRun(which, cps, a, b);
        if (s >= 0)
            out.push_back({offsets[size_t(s)], offsets[size_t(b)]});
        a = b;
    }
    return out;
}

} // namespace pardella::rules
