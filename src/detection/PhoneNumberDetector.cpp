#include "PhoneNumberDetector.h"

#include "Validators.h"

#include <QLocale>

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

namespace pardella {

namespace pn = i18n::phonenumbers;

namespace {

// The line with every UTF-16 unit folded to one ASCII character of its kind: digits
// (also full-width) as digits, the separators of phone numbers as " - . + ( )", ASCII
// punctuation as itself, currency signs as '$', "元" and "块" as '`', other letters as 'a'
// (Latin) or '^' (East Asian), anything else as '~'.
std::string foldLine(const QString& line)
{
    std::string a(size_t(line.size()), '~');
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t u = line[i].unicode();
        char c = '~';
        if (u < 0x80)
            c = (u == '\t') ? ' ' : (u >= 0x20 ? char(u) : '~');
        else if (u >= 0xFF10 && u <= 0xFF19)
            c = char('0' + (u - 0xFF10));
        else if (u == 0xFF0B)
            c = '+';
        else if (u == 0xFF08)
            c = '(';
        else if (u == 0xFF09)
            c = ')';
        else if (u == 0xFF0D || (u >= 0x2010 && u <= 0x2015) || u == 0x2212)
            c = '-';
        else if (u == 0xA0 || (u >= 0x2000 && u <= 0x200A) || u == 0x202F || u == 0x3000)
            c = ' ';
        else if (u == 0xFF1A)
            c = ':';
        else if (u == 0xFF0C)
            c = ',';
        else if (u == 0xFF05)
            c = '%';
        else if (u == 0xA5 || u == 0xFFE5 || u == 0x20AC || u == 0xA3 || u == 0x20A9)
            c = '$';
        else if (u == u'元' || u == u'块')
            c = '`';
        else if (line[i].isLetter())
            c = u >= 0x2E80 ? '^' : 'a';
        a[size_t(i)] = c;
    }
    return a;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAlnum(char c) { return isDigit(c) || isLetter(c); }

class Folded {
public:
    explicit Folded(std::string a) : a_(std::move(a)), n_(int(a_.size())) {}
    char at(int i) const { return i >= 0 && i < n_ ? a_[size_t(i)] : '\0'; }
    int size() const { return n_; }
    // End of the digit run at i (i itself when there is none).
    int run(int i) const
    {
        int e = i;
        while (e < n_ && isDigit(a_[size_t(e)]))
            ++e;
        return e;
    }
    int runLength(int i) const { return run(i) - i; }
    const std::string& text() const { return a_; }

private:
    std::string a_;
    int n_;
};

// ---------------------------------------------------------------------------
// Numbers that are not phone numbers: marked before any number is read.

// The end of an amount starting at the digit run r ("250.00", "1,250.00", "1 250,00",
// "12.5"), or -1. Groups of a thousand may be joined by ",", ".", "'" or a space.
int amountEnd(const Folded& f, int r)
{
    int q = f.run(r);
    const bool shortHead = q - r <= 3;
    // A group after a space counts only before another group or the decimals ("1 250.00").
    auto spaceGroupEnds = [&](int at) { return f.at(at) == '.' || f.at(at) == ',' || f.at(at) == ' '; };
    while (shortHead && (f.at(q) == ',' || f.at(q) == '.' || f.at(q) == '\'' || f.at(q) == ' ') &&
           f.runLength(q + 1) == 3 && !(f.at(q) == ' ' && !spaceGroupEnds(q + 4)))
        q += 4;
    if ((f.at(q) == '.' || f.at(q) == ',') && (f.runLength(q + 1) == 1 || f.runLength(q + 1) == 2)) {
        const int e = f.run(q + 1);
        // A dotted chain of short groups ("06.12.34.56.78") is no amount.
        if ((f.at(e) == '.' || f.at(e) == ',') && isDigit(f.at(e + 1)))
            return -1;
        if (f.at(r - 1) == '.' && isDigit(f.at(r - 2)))
            return -1;
        return e;
    }
    return -1;
}

// The end of the plain number (with thousands groups) at r, for signs and units.
int numberEnd(const Folded& f, int r)
{
    int q = f.run(r);
    while ((f.at(q) == ',' || f.at(q) == '.' || f.at(q) == '\'') && f.runLength(q + 1) == 3)
        q += 4;
    if ((f.at(q) == '.' || f.at(q) == ',') && f.runLength(q + 1) > 0 && f.runLength(q + 1) <= 2)
        q = f.run(q + 1);
    return q;
}

bool isSep(char c) { return c == '-' || c == '/' || c == '.'; }

std::vector<char> blockedCells(const Folded& f)
{
    std::vector<char> blocked(size_t(f.size()), 0);
    auto block = [&](int a, int b) {
        for (int i = std::max(a, 0); i < std::min(b, f.size()); ++i)
            blocked[size_t(i)] = 1;
    };
    for (int r = 0; r < f.size(); ++r) {
        if (!isDigit(f.at(r)) || isDigit(f.at(r - 1)))
            continue;
        const int e = f.run(r);
        const int len = e - r;
        // A time: 9:30, 14:30:05.
        if (len <= 2 && f.at(e) == ':' && f.runLength(e + 1) == 2) {
            int t = e + 3;
            if (f.at(t) == ':' && f.runLength(t + 1) == 2)
                t += 3;
            block(r, t);
            continue;
        }
        // A date: 2023-05-17, 17/05/2023, 5.17.23.
        if (isSep(f.at(e))) {
            const char s = f.at(e);
            const int l2 = f.runLength(e + 1);
            const int m = e + 1 + l2;
            const int l3 = f.at(m) == s ? f.runLength(m + 1) : 0;
            if (l2 >= 1 && l2 <= 2 && l3 > 0 &&
                ((len == 4 && l3 <= 2) || (len <= 2 && (l3 == 2 || l3 == 4)))) {
                block(r, m + 1 + l3);
                continue;
            }
        }
        // An IP address.
        if (len <= 3) {
            int q = e;
            int parts = 1;
            while (parts < 4 && f.at(q) == '.' && f.runLength(q + 1) >= 1 && f.runLength(q + 1) <= 3) {
                q = f.run(q + 1);
                ++parts;
            }
            if (parts == 4) {
                block(r, q);
                continue;
            }
        }
        // A version: v2.3.1.
        if ((f.at(r - 1) == 'v' || f.at(r - 1) == 'V') && !isLetter(f.at(r - 2)) && f.at(e) == '.') {
            int q = e;
            while (f.at(q) == '.' && isDigit(f.at(q + 1)))
                q = f.run(q + 1);
            block(r, q);
            continue;
        }
        // An amount: a decimal number, a sign before, a unit or a percent sign after.
        int b = r - 1;
        while (b >= 0 && f.at(b) == ' ' && r - b <= 2)
            --b;
        const bool signBefore = f.at(b) == '$' || (b >= 2 && f.text().compare(size_t(b - 2), 3, "USD") == 0) ||
                                (b >= 2 && f.text().compare(size_t(b - 2), 3, "RMB") == 0) ||
                                (b >= 2 && f.text().compare(size_t(b - 2), 3, "HKD") == 0) ||
                                (b >= 2 && f.text().compare(size_t(b - 2), 3, "CNY") == 0) ||
                                (b >= 1 && f.text().compare(size_t(b - 1), 2, "NT") == 0);
        if (const int a = amountEnd(f, r); a > 0) {
            block(r, a);
            continue;
        }
        const int ne = numberEnd(f, r);
        int after = ne;
        while (f.at(after) == ' ' && after - ne < 1)
            ++after;
        if (signBefore || f.at(ne) == '%' || f.at(after) == '`') {
            block(r, ne);
            continue;
        }
    }
    return blocked;
}

// ---------------------------------------------------------------------------
// Runs of digit groups that may be phone numbers.

struct Group {
    int start;
    int end;
    bool bracketed;
};

struct Span {
    int start = 0; // UTF-16 units of the line
    int end = 0;
    bool plus = false;
    std::vector<Group> groups;
    std::string seps; // seps[i] joins groups[i] and groups[i + 1]: ' ', '-', '.' or ')'

    int digitCount() const
    {
        int n = 0;
        for (const Group& g : groups)
            n += g.end - g.start;
        return n;
    }
};

std::vector<Span> readSpans(const Folded& f, const std::vector<char>& blocked)
{
    std::vector<Span> spans;
    auto digitAt = [&](int i) { return isDigit(f.at(i)) && !blocked[size_t(i)]; };
    auto groupStart = [&](int i) {
        return digitAt(i) || (f.at(i) == '(' && (digitAt(i + 1) || (f.at(i + 1) == '+' && digitAt(i + 2))));
    };
    for (int i = 0; i < f.size();) {
        const bool plus = f.at(i) == '+' && groupStart(i + 1);
        if (!(plus || groupStart(i)) || isDigit(f.at(i - 1))) {
            ++i;
            continue;
        }
        Span s;
        s.start = i;
        s.plus = plus;
        int p = plus ? i + 1 : i;
        while (true) {
            bool bracketed = false;
            int q = p;
            if (f.at(q) == '(') {
                bracketed = true;
                ++q;
                if (f.at(q) == '+' && s.groups.empty()) {
                    s.plus = true;
                    ++q;
                }
            }
            if (!digitAt(q))
                break;
            int e = q;
            while (digitAt(e))
                ++e;
            if (isDigit(f.at(e))) // runs into a blocked number
                break;
            int next = e;
            if (bracketed) {
                if (f.at(e) != ')')
                    break;
                next = e + 1;
            }
            s.groups.push_back({q, e, bracketed});
            s.end = next;
            // The separator to the next group.
            char sep = bracketed ? ')' : '\0';
            int t = next;
            if (f.at(t) == ' ') {
                ++t;
                sep = sep ? sep : ' ';
                if (f.at(t) == '-') {
                    ++t;
                    sep = '-';
                    if (f.at(t) == ' ')
                        ++t;
                }
            } else if (f.at(t) == '-' || f.at(t) == '.') {
                sep = f.at(t);
                ++t;
                if (sep == '-' && f.at(t) == ' ')
                    ++t;
            }
            if (!sep || !(digitAt(t) || (f.at(t) == '(' && digitAt(t + 1))))
                break;
            s.seps.push_back(sep);
            p = t;
        }
        if (s.groups.empty()) {
            ++i;
            continue;
        }
        if (s.seps.size() >= s.groups.size())
            s.seps.resize(s.groups.size() - 1);
        i = std::max(s.end, i + 1);
        spans.push_back(std::move(s));
    }
    return spans;
}

// A number glued to a word or a code ("INV-2023-0517", "SF1234567890", "5551234x2").
bool glued(const Folded& f, const Span& s)
{
    const char before = f.at(s.start - 1);
    if (isLetter(before) || before == '_' || before == '@' || before == '#' || before == '$' || before == '&' ||
        before == '/' || before == '=' || before == '*' || before == '\\')
        return true;
    if ((before == '-' || before == '.' || before == ',') && isAlnum(f.at(s.start - 2)))
        return true;
    const char after = f.at(s.end);
    if (isLetter(after) || after == '@' || after == '%' || after == '$' || after == '_' || after == '`')
        return true;
    if ((after == '-' || after == '.' || after == '/' || after == ',') && isAlnum(f.at(s.end + 1)))
        return true;
    return false;
}

bool looksLikeDate(const std::string& d)
{
    if (d.size() != 8)
        return false;
    auto num = [&](size_t at, size_t len) { return std::stoi(d.substr(at, len)); };
    auto valid = [](int y, int m, int day) {
        return y >= 1900 && y <= 2099 && m >= 1 && m <= 12 && day >= 1 && day <= 31;
    };
    return valid(num(0, 4), num(4, 2), num(6, 2)) || valid(num(4, 4), num(2, 2), num(0, 2)) ||
           valid(num(4, 4), num(0, 2), num(2, 2));
}

// National formats of the regions read here without a library lookup of the format:
// what follows the trunk prefix, the length of the national number and the length of the
// first group (trunk included) when the number is written in groups.
struct NationalForm {
    int countryCode;
    bool trunk;             // written with a leading 0
    std::string_view leads; // what the national number starts with, alternatives split by spaces
    int minLength, maxLength; // of the national number
    int minFirstGroup, maxFirstGroup;
};
const NationalForm nationalForms[] = {
    {86, false, "13 14 15 16 17 18 19", 11, 11, 3, 4}, // CN mobile: 138 0013 8000
    {86, false, "400 800", 10, 10, 3, 4},              // CN service: 400-810-8888
    {86, true, "1 2 3 4 5 6 7 8 9", 9, 11, 3, 4},      // CN landline: 010-6234 5678, (0755) 8888 9999
    {852, false, "2 3 4 5 6 7 8 9", 8, 8, 4, 4},       // HK: 2345 6789
    {886, true, "9", 9, 9, 3, 4},                      // TW mobile: 0912-345-678
    {886, true, "2 3 4 5 6 7 8", 8, 9, 2, 4},          // TW landline: (02) 2345-6789, 037-123456
};

bool startsWithOneOf(const std::string& text, std::string_view alternatives)
{
    size_t at = 0;
    while (at < alternatives.size()) {
        size_t end = alternatives.find(' ', at);
        if (end == std::string_view::npos)
            end = alternatives.size();
        const std::string_view lead = alternatives.substr(at, end - at);
        if (!lead.empty() && text.compare(0, lead.size(), lead) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

// The user's region when it is none of those read from the table above.
struct UserRegion {
    std::string region; // empty when there is none
    int countryCode = 0;
    std::string trunk; // the national prefix, e.g. "0" or "1"
};

// A run of more groups than this is a table of figures, not numbers written one after another.
constexpr size_t maxGroupsToCut = 24;

class Reader {
public:
    Reader(const Folded& f, const UserRegion& other) : f_(f), other_(other) {}

    // Whether groups [a, b) of the span form one phone number.
    bool isNumber(const Span& s, size_t a, size_t b) const
    {
        std::string d;
        for (size_t i = a; i < b; ++i)
            d.append(f_.text(), size_t(s.groups[i].start), size_t(s.groups[i].end - s.groups[i].start));
        if (d.size() < 7 || d.size() > 15)
            return false;
        const bool plus = a == 0 && s.plus;
        if (plus || (d.size() > 9 && d.compare(0, 2, "00") == 0 && d[2] != '0'))
            return international(plus, d);
        return national(s, a, b, d);
    }

    // Every way to read the span: as one number, or cut at spaces into numbers.
    std::vector<TextRange> numbers(const Span& s) const
    {
        const size_t n = s.groups.size();
        if (isNumber(s, 0, n))
            return {{s.start, s.end}};
        // Groups joined only by spaces, none of seven digits or more, read as one code: a
        // card or member number is no pair of phone numbers.
        bool otherSeparator = false;
        bool longGroup = false;
        std::string all;
        for (size_t i = 0; i < n; ++i) {
            longGroup = longGroup || s.groups[i].end - s.groups[i].start >= 7;
            all.append(f_.text(), size_t(s.groups[i].start), size_t(s.groups[i].end - s.groups[i].start));
        }
        for (char c : s.seps)
            otherSeparator = otherSeparator || c != ' ';
        if (n < 2 || n > maxGroupsToCut || !(otherSeparator || longGroup) ||
            LuhnValidator::isValid(QString::fromLatin1(all.data(), qsizetype(all.size()))))
            return {};
        // nextCut[i]: where the longest number starting at group i ends in a cut of groups
        // [i, n) into numbers at spaces; ok[i]: such a cut exists.
        std::vector<int> nextCut(n + 1, -1);
        std::vector<char> ok(n + 1, 0);
        ok[n] = 1;
        for (size_t i = n; i-- > 0;) {
            if (i > 0 && s.seps[i - 1] != ' ')
                continue;
            int digits = 0;
            for (size_t j = i + 1; j <= n; ++j) {
                digits += s.groups[j - 1].end - s.groups[j - 1].start;
                if (digits > 15)
                    break;
                if (ok[j] && (j == n || s.seps[j - 1] == ' ') && isNumber(s, i, j)) {
                    ok[i] = 1;
                    nextCut[i] = int(j);
                }
            }
        }
        if (!ok[0])
            return {};
        std::vector<TextRange> out;
        for (size_t i = 0; i < n; i = size_t(nextCut[i])) {
            const size_t j = size_t(nextCut[i]) - 1;
            const int start = i == 0 ? s.start : (s.groups[i].bracketed ? s.groups[i].start - 1 : s.groups[i].start);
            const int end = j + 1 == n ? s.end : (s.groups[j].bracketed ? s.groups[j].end + 1 : s.groups[j].end);
            out.push_back({start, end});
        }
        return out;
    }

private:
    std::string text(const Span& s, size_t a, size_t b) const
    {
        const int start = a == 0 ? s.start : s.groups[a].start - (s.groups[a].bracketed ? 1 : 0);
        const int end = s.groups[b - 1].end + (s.groups[b - 1].bracketed ? 1 : 0);
        return f_.text().substr(size_t(start), size_t(end - start));
    }

    // The digits after "+" or "00": a country code (no code begins another), then the
    // national number. A trunk 0 written after the code ("+44 (0)20 …") is dropped, unless
    // the national number keeps its leading zero (Italy).
    static bool international(bool plus, const std::string& d)
    {
        const std::string digits = plus ? d : d.substr(2);
        if (digits.size() < 8)
            return false;
        const pn::PhoneNumberUtil& util = *pn::PhoneNumberUtil::GetInstance();
        for (size_t k = 1; k <= 3; ++k) {
            const int code = std::stoi(digits.substr(0, k));
            std::string region;
            util.GetRegionCodeForCountryCode(code, &region);
            if (region == "ZZ")
                continue;
            auto valid = [&](const std::string& national, bool leadingZero) {
                if (national.empty() || national.size() > 17)
                    return false;
                pn::PhoneNumber number;
                number.set_country_code(code);
                number.set_national_number(std::stoull(national));
                if (leadingZero) {
                    number.set_italian_leading_zero(true);
                    const size_t zeros = national.find_first_not_of('0');
                    if (zeros > 1 && zeros != std::string::npos)
                        number.set_number_of_leading_zeros(int(zeros));
                }
                return util.IsValidNumber(number);
            };
            const std::string national = digits.substr(k);
            if (!national.empty() && national[0] == '0')
                return valid(national, true) || valid(national.substr(1), false);
            return valid(national, false);
        }
        return false;
    }

    bool national(const Span& s, size_t a, size_t b, const std::string& d) const
    {
        // Amount columns and dates written in groups.
        if (d.size() == 8 && looksLikeDate(d))
            return false;
        if (b - a >= 2) {
            bool allRound = true;
            for (size_t i = a; i < b; ++i)
                allRound = allRound && s.groups[i].end - s.groups[i].start >= 3 &&
                           f_.text().compare(size_t(s.groups[i].end - 2), 2, "00") == 0;
            const bool twins = b - a == 2 &&
                               f_.text().compare(size_t(s.groups[a].start), size_t(s.groups[a].end - s.groups[a].start),
                                                 f_.text(), size_t(s.groups[a + 1].start),
                                                 size_t(s.groups[a + 1].end - s.groups[a + 1].start)) == 0;
            if (allRound || twins)
                return false;
        }
        for (size_t i = a + 1; i < b; ++i)
            if (s.groups[i].end - s.groups[i].start < 2)
                return false;
        const int firstGroup = s.groups[a].end - s.groups[a].start;
        const pn::PhoneNumberUtil& util = *pn::PhoneNumberUtil::GetInstance();
        for (const NationalForm& form : nationalForms) {
            if ((d[0] == '0') != form.trunk)
                continue;
            const std::string nsn = form.trunk ? d.substr(1) : d;
            if (int(nsn.size()) < form.minLength || int(nsn.size()) > form.maxLength)
                continue;
            if (!startsWithOneOf(nsn, form.leads))
                continue;
            if (b - a > 1 && (firstGroup < form.minFirstGroup || firstGroup > form.maxFirstGroup))
                continue;
            pn::PhoneNumber number;
            number.set_country_code(form.countryCode);
            number.set_national_number(std::stoull(nsn));
            if (util.IsValidNumber(number))
                return true;
        }
        if (other_.region.empty() || (firstGroup < 2 && b - a > 1 && d[0] != '1'))
            return false;
        // Only a number of a length the region has, with or without its trunk prefix, is parsed.
        const std::string& prefix = other_.trunk;
        auto possible = [&](size_t skip) {
            if (d.size() <= skip || d.size() - skip > 17)
                return false;
            pn::PhoneNumber n;
            n.set_country_code(other_.countryCode);
            n.set_national_number(std::stoull(d.substr(skip)));
            return util.IsPossibleNumber(n);
        };
        const bool prefixed = !prefix.empty() && d.compare(0, prefix.size(), prefix) == 0;
        if (!possible(0) && !(prefixed && possible(prefix.size())))
            return false;
        pn::PhoneNumber number;
        if (util.Parse(text(s, a, b), other_.region, &number) != pn::PhoneNumberUtil::NO_PARSING_ERROR ||
            !util.IsValidNumber(number))
            return false;
        // A national prefix that the region's numbers are written with must be there.
        if (!prefix.empty() && !prefixed) {
            std::string formatted;
            util.Format(number, pn::PhoneNumberUtil::NATIONAL, &formatted);
            std::string digits;
            for (char c : formatted)
                if (isDigit(c))
                    digits += c;
            if (digits.compare(0, prefix.size(), prefix) == 0)
                return false;
        }
        return true;
    }

    const Folded& f_;
    const UserRegion& other_;
};

int asciiDigitCount(const QString& line)
{
    int n = 0;
    for (QChar c : line)
        n += (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19);
    return n;
}

} // namespace

RegionalPhoneNumberDetector::RegionalPhoneNumberDetector(QString userRegion)
{
    userRegion = userRegion.toUpper();
    regions_ << userRegion;
    for (const QString& r : {QStringLiteral("CN"), QStringLiteral("HK"), QStringLiteral("TW")})
        if (!regions_.contains(r))
            regions_ << r;
    if (!userRegion.isEmpty() && userRegion != QLatin1String("CN") && userRegion != QLatin1String("HK") &&
        userRegion != QLatin1String("TW")) {
        const pn::PhoneNumberUtil& util = *pn::PhoneNumberUtil::GetInstance();
        otherRegion_ = userRegion.toStdString();
        otherCountryCode_ = util.GetCountryCodeForRegion(otherRegion_);
        util.GetNddPrefixForRegion(otherRegion_, true, &otherTrunk_);
        if (otherCountryCode_ == 0)
            otherRegion_.clear();
    }
}

std::vector<TextRange> RegionalPhoneNumberDetector::find(const QString& line) const
{
    std::vector<TextRange> out;
    if (asciiDigitCount(line) < 7)
        return out;
    const Folded f(foldLine(line));
    const std::vector<char> blocked = blockedCells(f);
    const UserRegion other{otherRegion_, otherCountryCode_, otherTrunk_};
    const Reader reader(f, other);
    for (const Span& s : readSpans(f, blocked)) {
        if (s.digitCount() < 7 || glued(f, s))
            continue;
        for (const TextRange& r : reader.numbers(s)) {
            if (!out.empty() && r.start < out.back().end)
                out.back().end = std::max(out.back().end, r.end);
            else
                out.push_back(r);
        }
    }
    return out;
}

QString defaultPhoneRegion()
{
    const QLocale::Territory territory = QLocale::system().territory();
    if (territory != QLocale::AnyTerritory) {
        const QString code = QLocale::territoryToCode(territory);
        std::set<std::string> supported;
        pn::PhoneNumberUtil::GetInstance()->GetSupportedRegions(&supported);
        if (supported.count(code.toStdString()))
            return code;
    }
    return QStringLiteral("CN");
}

std::shared_ptr<const PhoneNumberDetector> defaultPhoneNumberDetector()
{
    static const std::shared_ptr<const PhoneNumberDetector> detector =
        std::make_shared<RegionalPhoneNumberDetector>(defaultPhoneRegion());
    return detector;
}

} // namespace pardella
