/*
 * Reduces a text to plain ASCII bytes, then runs a checksum over them. cleanedAscii() is the first
 * step of both validators, so separators and foreign characters are dealt with before a length or
 * digit rule applies. No state is kept between calls.
 */
#include "Validators.h"

#include <optional>
#include <string>

namespace pardella {

namespace {

// The text without spaces, tabs and hyphen-minus, or nothing when it holds a non-ASCII
// character (a non-ASCII digit or letter is no digit or letter here).
std::optional<std::string> cleanedAscii(QStringView text)
{
    std::string out;
    out.reserve(size_t(text.size()));
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return std::nullopt;
        if (u == ' ' || u == '\t' || u == '-')
            continue;
        out.push_back(char(u));
    }
    return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

} // namespace

bool LuhnValidator::isValid(QStringView text)
{
    const auto digits = cleanedAscii(text);
    if (!digits || digits->size() < 13 || digits->size() > 19)
        return false;
    bool allZero = true;
    for (char c : *digits) {
        if (!isDigit(c))
            return false;
        allZero = allZero && c == '0';
    }
    // Zeros alone sum to 0, which would pass the modulo test below.
    if (allZero)
        return false;
    int sum = 0;
    bool doubled = false;
    for (auto it = digits->rbegin(); it != digits->rend(); ++it) {
        int d = *it - '0';
        // The digit sum of the doubled digit: 7 doubles to 14, and 2 * 7 - 9 = 5 = 1 + 4.
        if (doubled)
            d = d >= 5 ? 2 * d - 9 : 2 * d;
        sum += d;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

bool IBANValidator::isValid(QStringView text)
{
    auto cleaned = cleanedAscii(text);
    if (!cleaned)
        return false;
    std::string s = std::move(*cleaned);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    // "\r\n" is one character: count characters, not bytes.
    size_t characters = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\n' && i > 0 && s[i - 1] == '\r'))
            ++characters;
    if (characters < 15 || characters > 34)
        return false;
    // At least 15 bytes are present here, so indexes 0 to 3 exist.
    if (!isUpper(s[0]) || !isUpper(s[1]) || !isDigit(s[2]) || !isDigit(s[3]))
        return false;
    const std::string moved = s.substr(4) + s.substr(0, 4);
    // Reducing at each character keeps r below 97, so an int is enough for any length. A letter
    // stands for two decimal digits, hence the factor 100: with r = 5, 'B' (11) gives 511 % 97 =
    // 26.
    int r = 0;
    for (char c : moved) {
        if (isDigit(c))
            r = (10 * r + (c - '0')) % 97;
        else if (isUpper(c))
            r = (100 * r + (c - 'A' + 10)) % 97;
        else
            return false;
    }
    return r == 1;
}

} // namespace pardella
