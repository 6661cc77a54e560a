/*
 * Finds sensitive text in one line by running stages that append to a shared list of matches, then
 * keeps a set without overlaps. The order of the stages matters, because later ones read what
 * earlier ones found: detected phones yield to phones from the pattern rules, card numbers avoid
 * phones and identity numbers, labelled values are cut around emails and phones, and addresses are
 * joined with contact matches. Expressions and detectors report UTF-16 ranges, which are converted
 * to character ranges before they are stored. The calendar and the compiled keywords are cached
 * per thread, so concurrent calls do not share them.
 */
#include "SensitivePatternMatcher.h"

#include "CardNumberRuns.h"
#include "PatternRules.h"
#include "Validators.h"

#include <unicode/gregocal.h>
#include <unicode/regex.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>

namespace pardella {

// A lower number wins, but only between overlapping matches of equal length. Categories under
// default share the last rank, so among them the position decides.
int categoryPriority(SensitiveCategory category)
{
    switch (category) {
    case SensitiveCategory::idCard: return 0;
    case SensitiveCategory::bankCard: return 1;
    case SensitiveCategory::phone: return 2;
    case SensitiveCategory::email: return 3;
    case SensitiveCategory::ipv4: return 4;
    case SensitiveCategory::amount: return 5;
    case SensitiveCategory::customKeyword: return 6;
    default: return 7;
    }
}

// Orders matches for the overlap resolution in findMatches. If a phone number and a custom keyword
// cover the same 11 characters, the length ties and the phone wins with 2 against 6. Matches equal
// in all three respects keep the order in which the stages added them, as the sort is stable.
bool matchPrecedes(const SensitiveTextMatch& a, const SensitiveTextMatch& b)
{
    if (a.range.length() != b.range.length())
        return a.range.length() > b.range.length();
    const int pa = categoryPriority(a.category);
    const int pb = categoryPriority(b.category);
    if (pa != pb)
        return pa < pb;
    return a.range.start < b.range.start;
}

SensitivePatternMatcher::SensitivePatternMatcher()
    : SensitivePatternMatcher(defaultPhoneNumberDetector(), defaultAddressDetector())
{
}

// Either detector may be null; findMatches then skips that source and still applies its
// expressions.
SensitivePatternMatcher::SensitivePatternMatcher(std::shared_ptr<const PhoneNumberDetector> phones,
                                                 std::shared_ptr<const AddressDetector> addresses)
    : phones_(std::move(phones)), addresses_(std::move(addresses))
{
}

namespace {

// Characters `from` up to `from + count` of a range as a base-10 integer of ASCII digits.
std::optional<int> asciiNumber(const GraphemeText& text, int from, int count)
{
    // Full-width and other non-ASCII digits give no value. The callers ask for at most four
    // characters, so the sum cannot overflow.
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const QStringView c = text.character(i);
        if (c.size() != 1 || c[0] < QLatin1Char('0') || c[0] > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c[0].unicode() - '0');
    }
    return value;
}

// Characters 7-10, 11-12 and 13-14 of an 18-character identity match must be a real
// date of the Gregorian calendar in UTC.
bool residentIDDateCheck(const GraphemeText& text, const TextRange& r)
{
    // The offsets count from the start of the match and reach its 14th character, so the caller
    // checks for a length of 18 first.
    const auto year = asciiNumber(text, r.start + 6, 4);
    const auto month = asciiNumber(text, r.start + 10, 2);
    const auto day = asciiNumber(text, r.start + 12, 2);
    if (!year || !month || !day)
        return false;
    // Checking a date changes the calendar, so each thread has its own. The calendar takes
    // ownership of the cloned zone. The fallback in the default zone serves as well, since the
    // date is set and read back in the same zone.
    thread_local std::unique_ptr<icu::GregorianCalendar> calendar = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::TimeZone* zone = icu::TimeZone::getGMT()->clone();
        auto c = std::make_unique<icu::GregorianCalendar>(zone, status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            c = std::make_unique<icu::GregorianCalendar>(status);
        }
        return U_FAILURE(status) ? nullptr : std::move(c);
    }();
    // Without a calendar no date can be confirmed, so the identity match is refused.
    if (!calendar)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // Clearing removes the fields left by the previous check. Months count from 0 in ICU, hence
    // the subtraction here and the addition when reading back.
    calendar->clear();
    calendar->set(*year, *month - 1, *day);
    // A lenient calendar accepts impossible dates and rolls them over: 1990-02-30 becomes
    // 1990-03-02. Reading the fields back from the computed time and comparing them with the input
    // exposes this.
    const UDate when = calendar->getTime(status);
    if (U_FAILURE(status))
        return false;
    calendar->setTime(when, status);
    const int y = calendar->get(UCAL_YEAR, status);
    const int m = calendar->get(UCAL_MONTH, status) + 1;
    const int d = calendar->get(UCAL_DATE, status);
    return U_SUCCESS(status) && y == *year && m == *month && d == *day;
}

TextRange trimmed(const GraphemeText& text, TextRange r)
{
    // A range of nothing but whitespace ends up empty, which callers must test for.
    while (r.start < r.end && text.isWhitespace(r.start))
        ++r.start;
    while (r.end > r.start && text.isWhitespace(r.end - 1))
        --r.end;
    return r;
}

bool isAnyOf(QStringView c, const char16_t* singles)
{
    // `c` is a whole character, so a sign followed by a combining mark has more than one unit and
    // does not match.
    if (c.size() != 1)
        return false;
    for (const char16_t* s = singles; *s; ++s)
        if (c[0].unicode() == *s)
            return true;
    return false;
}

bool wholeTextMatches(const icu::RegexPattern& pattern, const QString& text)
{
    // One found range is enough; that it spans the whole text is left to the expression's own
    // anchors.
    return !rules::regexUtf16Ranges(pattern, text).empty();
}

// UTF-16 ranges of the maximal runs of "0"-"9" (the digit-run expression, by hand).
std::vector<TextRange> asciiDigitRuns(const QString& line)
{
    std::vector<TextRange> out;
    const int n = int(line.size());
    // "12-345" gives {0, 2} and {3, 6}. Separators end a run here, and joining runs into card
    // numbers is left to bestCardNumberRuns.
    for (int i = 0; i < n;) {
        if (line[i] < QLatin1Char('0') || line[i] > QLatin1Char('9')) {
            ++i;
            continue;
        }
        int e = i;
        while (e < n && line[e] >= QLatin1Char('0') && line[e] <= QLatin1Char('9'))
            ++e;
        out.push_back({i, e});
        i = e;
    }
    return out;
}

// Characters that some expressions cannot match without; a line lacking them skips those
// expressions, with the same results.
struct LineFacts {
    bool decimalDigit = false; // any \p{Nd}
    bool at = false;
    bool lessThan = false;
    bool fullStop = false;

    explicit LineFacts(const QString& line)
    {
        for (qsizetype i = 0; i < line.size(); ++i) {
            char32_t c = line[i].unicode();
            // Some decimal digits lie beyond U+FFFF, so surrogate pairs are joined before the
            // test. The increment inside the call steps over the low surrogate.
            if (QChar::isHighSurrogate(c) && i + 1 < line.size() && line[i + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(char16_t(c), line[++i].unicode());
            decimalDigit = decimalDigit || u_isdigit(UChar32(c));
            at = at || c == U'@';
            lessThan = lessThan || c == U'<';
            fullStop = fullStop || c == U'.';
        }
    }

    bool has(rules::RuleNeeds needs) const
    {
        switch (needs) {
        case rules::RuleNeeds::nothing: return true;
        case rules::RuleNeeds::decimalDigit: return decimalDigit;
        case rules::RuleNeeds::lessThan: return lessThan;
        case rules::RuleNeeds::at: return at;
        case rules::RuleNeeds::digitAndFullStop: return decimalDigit && fullStop;
        }
        // A need not handled above lets the expression run, which costs time but loses no match.
        return true;
    }
};

// Compiled keyword expressions, kept per thread for the keywords seen last.
const icu::RegexPattern* keywordPattern(QStringView keyword)
{
    struct Entry {
        QString keyword;
        std::unique_ptr<icu::RegexPattern> pattern;
    };
    // The cache owns the patterns. Growth of the vector leaves a returned pointer valid, but a
    // later call may evict its entry, so use the pointer before asking for another keyword.
    thread_local std::vector<Entry> cache;
    for (const Entry& e : cache)
        if (e.keyword == keyword)
            return e.pattern.get();
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    // The literal flag keeps signs such as "." or "*" in a keyword from acting as regex operators.
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
        icu::UnicodeString(reinterpret_cast<const UChar*>(keyword.utf16()), int32_t(keyword.size())),
        UREGEX_LITERAL | UREGEX_CASE_INSENSITIVE, parseError, status));
    // A failure is not cached, so the next line with this keyword tries to compile it again.
    if (U_FAILURE(status) || !pattern)
        return nullptr;
    // The entry added first goes, however recently it was used, because a hit does not move an
    // entry.
    if (cache.size() >= 64)
        cache.erase(cache.begin());
    // `keyword` is a view into the caller's string, so the cache stores a copy.
    cache.push_back({keyword.toString(), std::move(pattern)});
    return cache.back().pattern.get();
}

} // namespace

// Returns matches that do not overlap, in order of position, with ranges counted in characters of
// `line`. A disabled category leaves no matches, so it also has no influence on the later stages.
std::vector<SensitiveTextMatch> SensitivePatternMatcher::findMatches(const QString& line,
                                                                     const CategorySet& enabled,
                                                                     const QStringList& customKeywords) const
{
    std::vector<SensitiveTextMatch> matches;
    if (enabled.empty() || line.isEmpty())
        return matches;
    const GraphemeText text(line);
    const rules::CompiledRules& compiled = rules::compiledRules();
    const LineFacts facts(line);
    auto on = [&](SensitiveCategory c) { return enabled.count(c) > 0; };
    auto append = [&](SensitiveCategory c, const TextRange& r) { matches.push_back({c, text.mid(r), r}); };
    auto appendTrimmed = [&](const TextRange& r, SensitiveCategory c) {
        const TextRange t = trimmed(text, r);
        if (!t.isEmpty())
            append(c, t);
    };
    // The two counts differ as soon as a character takes several units: in "👍138" the digits start
    // at unit 2 but at character 1.
    auto convert = [&](const TextRange& utf16) { return text.fromUtf16(utf16.start, utf16.end); };
    auto overlapsCategory = [&](const TextRange& r, auto&& categoryTest) {
        return std::any_of(matches.begin(), matches.end(), [&](const SensitiveTextMatch& m) {
            return categoryTest(m.category) && rangesOverlap(m.range, r);
        });
    };

    // 1. Pattern rules.
    for (size_t i = 0; i < rules::patternRules.size(); ++i) {
        const SensitiveCategory category = rules::patternRules[i].category;
        if (!on(category) || !compiled.rules[i] || !facts.has(rules::patternRules[i].needs))
            continue;
        for (const TextRange& u : rules::regexUtf16Ranges(*compiled.rules[i], line)) {
            const auto r = convert(u);
            if (!r)
                continue;
            // Only matches of 18 characters are checked for a date; identity matches of other
            // lengths are taken as the expression found them.
            if (category == SensitiveCategory::idCard && r->length() == 18 && !residentIDDateCheck(text, *r))
                continue;
            append(category, *r);
        }
    }

    // 2. Phone numbers found by the detector.
    // A result needs at least 7 numeric characters, so a line with fewer cannot yield one.
    if (on(SensitiveCategory::phone) && phones_ && text.numericCount({0, text.count()}) >= 7) {
        for (const TextRange& u : phones_->find(line)) {
            const auto r = convert(u);
            if (!r)
                continue;
            // Digits are counted and the text is taken without surrounding whitespace, while the
            // stored range stays as the detector gave it.
            const TextRange t = trimmed(text, *r);
            const int numeric = text.numericCount(t);
            if (numeric < 7 || numeric > 15)
                continue;
            const QString tText = text.mid(t);
            // "2023-05-17" has 8 digits and hyphens, so it would pass both the count above and the
            // separator test below.
            if (compiled.date && wholeTextMatches(*compiled.date, tText))
                continue;
            // Seven to nine digits in a row could be any number, so a short result needs a sign of
            // phone formatting: "123-4567" stays, "1234567" is dropped. From 10 digits on no
            // separator is needed.
            if (numeric < 10) {
                bool separated = false;
                for (int i = t.start; i < t.end && !separated; ++i)
                    separated = isAnyOf(text.character(i), u"+- (.");
                if (!separated)
                    continue;
            }
            // Phones from the pattern rules and earlier detector results take precedence, whatever
            // their length.
            if (overlapsCategory(*r, [](SensitiveCategory c) { return c == SensitiveCategory::phone; }))
                continue;
            matches.push_back({SensitiveCategory::phone, tText, *r});
        }
    }

    // 3. Bank cards: IBANs, then Luhn-valid joins of digit runs.
    if (on(SensitiveCategory::bankCard)) {
        // IBANs are added before the exclusions are collected, so that their digits are not
        // offered again as a card number.
        if (compiled.iban && facts.decimalDigit)
            for (const TextRange& u : rules::regexUtf16Ranges(*compiled.iban, line))
                if (const auto r = convert(u); r && IBANValidator::isValid(text.view(*r)))
                    append(SensitiveCategory::bankCard, *r);
        // Only enabled categories have left matches, so with phones switched off a phone number
        // excludes nothing here.
        std::vector<TextRange> excluded;
        for (const SensitiveTextMatch& m : matches)
            if (m.category == SensitiveCategory::phone || m.category == SensitiveCategory::idCard ||
                m.category == SensitiveCategory::bankCard)
                excluded.push_back(m.range);
        std::vector<TextRange> runs;
        for (const TextRange& u : asciiDigitRuns(line))
            if (const auto r = convert(u))
                runs.push_back(*r);
        for (const TextRange& r : bestCardNumberRuns(runs, text, excluded))
            append(SensitiveCategory::bankCard, r);
    }

    // 4. Values after labels.
    const std::pair<SensitiveCategory, const icu::RegexPattern*> labelGroups[] = {
        {SensitiveCategory::socialAccount, compiled.socialAccountLabel},
        {SensitiveCategory::contactAndOrder, compiled.contactLabel},
    };
    for (const auto& [category, pattern] : labelGroups) {
        if (!on(category) || !pattern)
            continue;
        for (const TextRange& u : rules::regexUtf16Ranges(*pattern, line, 1)) {
            const auto found = convert(u);
            if (!found)
                continue;
            const TextRange r = *found;
            std::vector<TextRange> blocking;
            // A labelled value is often longer than the phone or email inside it and would
            // displace it in the overlap resolution. Cutting the value around them keeps both.
            // Social account values are not cut.
            if (category == SensitiveCategory::contactAndOrder) {
                for (const SensitiveTextMatch& m : matches)
                    if ((m.category == SensitiveCategory::email || m.category == SensitiveCategory::phone) &&
                        rangesOverlap(m.range, r))
                        blocking.push_back(m.range);
                std::stable_sort(blocking.begin(), blocking.end(),
                                 [](const TextRange& a, const TextRange& b) { return a.start < b.start; });
            }
            // The cursor marks how far the value is dealt with. For a value [5, 30) with a phone
            // at [10, 21), the pieces are [5, 10) and [21, 30); each is trimmed, and dropped if
            // only whitespace remains.
            int cursor = r.start;
            for (const TextRange& b : blocking) {
                const int end = std::max(b.start, r.start);
                if (cursor < end)
                    appendTrimmed({cursor, end}, category);
                // The inner min stops a block that runs past the value, and the outer max keeps
                // the cursor from moving back when one block lies inside another. Both rely on the
                // blocks being sorted by start.
                cursor = std::max(cursor, std::min(b.end, r.end));
            }
            if (cursor < r.end)
                appendTrimmed({cursor, r.end}, category);
        }
    }

    // 5. Addresses. One that lies within contact matches found before adds nothing. One that
    // reaches beyond them is joined with them into one match, which outlasts them in the
    // resolution, so that no part of the address is left out: the town after a street that a
    // label's value stopped short of at a comma, the flat before a street that an address
    // expression began after. Reaching back over the label before a value ("住址北京市…")
    // is not reaching beyond it: the label is no part of the address.
    if (on(SensitiveCategory::contactAndOrder)) {
        // Matches below this index come from earlier stages; those from it on are addresses added
        // in this one. Only the former count as values when valuesEnd is computed.
        const size_t firstAddress = matches.size();
        auto appendAddress = [&](TextRange r) {
            int valuesEnd = -1;
            std::vector<TextRange> overlapping;
            for (size_t i = 0; i < matches.size(); ++i) {
                const SensitiveTextMatch& m = matches[i];
                if (m.category != SensitiveCategory::contactAndOrder || !rangesOverlap(m.range, r))
                    continue;
                overlapping.push_back(m.range);
                if (i < firstAddress)
                    valuesEnd = std::max(valuesEnd, m.range.end);
            }
            // If an earlier value [2, 20) follows a label and the address is [0, 20), the value
            // already reaches the address's end and nothing is added.
            if (valuesEnd >= r.end)
                return;
            std::sort(overlapping.begin(), overlapping.end(),
                      [](const TextRange& a, const TextRange& b) { return a.start < b.start; });
            // Sweeps over the overlapping matches from the address's start. With [4, 10) from a
            // label and [10, 20) from an address added before, an address [4, 20) is fully covered
            // and dropped. A gap stops the sweep.
            int covered = r.start;
            for (const TextRange& m : overlapping)
                if (m.start <= covered)
                    covered = std::max(covered, m.end);
            if (covered >= r.end)
                return;
            // Growing the range can make it touch further contact matches, so the scan repeats
            // until none sticks out. A match [3, 12) and an address [8, 20) become [3, 20). The
            // loop ends because the range only grows, and never beyond the matches.
            for (bool grown = !overlapping.empty(); grown;) {
                grown = false;
                for (const SensitiveTextMatch& m : matches)
                    if (m.category == SensitiveCategory::contactAndOrder && rangesOverlap(m.range, r) &&
                        (m.range.start < r.start || m.range.end > r.end)) {
                        r = {std::min(r.start, m.range.start), std::max(r.end, m.range.end)};
                        grown = true;
                    }
            }
            append(SensitiveCategory::contactAndOrder, r);
        };
        // The expressions run one after another, and each result sees the addresses added before
        // it, so overlapping finds are joined rather than listed twice.
        for (int which = 0; which < 3; ++which) {
            std::vector<TextRange> found;
            if (which < 2)
                found = rules::chineseAddressRanges(which, line);
            else if (compiled.westernAddress && facts.decimalDigit)
                found = rules::regexUtf16Ranges(*compiled.westernAddress, line);
            for (const TextRange& u : found)
                if (const auto r = convert(u))
                    appendAddress(*r);
        }
        if (addresses_)
            for (const TextRange& u : addresses_->find(line))
                if (const auto r = convert(u))
                    appendAddress(*r);
    }

    // 6. Custom keywords, matched literally and ignoring case.
    if (on(SensitiveCategory::customKeyword)) {
        for (const QString& keyword : customKeywords) {
            const GraphemeText k(keyword);
            // Surrounding whitespace in a keyword is ignored, and a blank keyword is skipped.
            const TextRange kt = trimmed(k, {0, k.count()});
            if (kt.isEmpty())
                continue;
            const icu::RegexPattern* pattern = keywordPattern(k.view(kt));
            if (!pattern)
                continue;
            for (const TextRange& u : rules::regexUtf16Ranges(*pattern, line))
                if (const auto r = convert(u); r && !r->isEmpty())
                    append(SensitiveCategory::customKeyword, *r);
        }
    }

    // 7. Resolve overlaps: longer first, then priority, then position.
    std::stable_sort(matches.begin(), matches.end(), matchPrecedes);
    // Each match is compared only with those already kept. Of [0, 10), [8, 15) and [14, 18), the
    // first is kept, the second overlaps it and is dropped, and the third is kept because the
    // second no longer counts.
    std::vector<SensitiveTextMatch> kept;
    for (SensitiveTextMatch& m : matches)
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const SensitiveTextMatch& k) { return rangesOverlap(k.range, m.range); }))
            kept.push_back(std::move(m));
    // The list is still ordered by length here, so it is put back into reading order for the
    // caller.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const SensitiveTextMatch& a, const SensitiveTextMatch& b) { return a.range.start < b.range.start; });
    return kept;
}

} // namespace pardella
