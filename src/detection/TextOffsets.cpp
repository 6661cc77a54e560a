/*
 * Splits a string into user-perceived characters and converts between character indexes and UTF-16
 * offsets. The constructor builds two tables: where each character starts, and which character
 * starts at each offset. Slicing reads the first table and offset lookup the second, so both
 * depend on the text staying as it was at construction.
 */
#include "TextOffsets.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace pardella {

namespace {

char32_t firstScalar(QStringView s)
{
    if (s.isEmpty())
        return 0;
    const char16_t a = s[0].unicode();
    if (QChar::isHighSurrogate(a) && s.size() > 1 && QChar::isLowSurrogate(s[1].unicode()))
        return QChar::surrogateToUcs4(a, s[1].unicode());
    // An unpaired surrogate is returned as its own value.
    return a;
}

icu::BreakIterator* characterBreaks()
{
    // Break iterators are not thread-safe; each thread keeps its own.
    thread_local std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> b(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // A failure leaves null in this thread's slot, and later calls on the thread get null
        // again without retrying.
        if (U_FAILURE(status))
            b.reset();
        return b;
    }();
    return it.get();
}

} // namespace

bool isWhitespaceCharacter(QStringView character)
{
    return !character.isEmpty() && u_hasBinaryProperty(UChar32(firstScalar(character)), UCHAR_WHITE_SPACE);
}

bool isNumericCharacter(QStringView character)
{
    // Any numeric type counts, so "½" passes as well as "5"; only the first code point is
    // examined.
    return !character.isEmpty() &&
           u_getIntPropertyValue(UChar32(firstScalar(character)), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

GraphemeText::GraphemeText(const QString& text) : text_(text)
{
    const int n = int(text_.size());
    starts_.reserve(size_t(n) + 1);
    bool ascii = true;
    for (QChar c : text_)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        // Every ASCII character stands alone except CR LF.
        for (int i = 0; i < n; ++i)
            if (!(i > 0 && text_[i] == QLatin1Char('\n') && text_[i - 1] == QLatin1Char('\r')))
                starts_.push_back(i);
    } else if (icu::BreakIterator* it = characterBreaks()) {
        const icu::UnicodeString alias(false, reinterpret_cast<const UChar*>(text_.utf16()), n);
        it->setText(alias);
        for (int32_t p = it->first(); p != icu::BreakIterator::DONE && p < n; p = it->next())
            starts_.push_back(p);
        // Static because the iterator keeps referring to the string it was last given and outlives
        // this call.
        static const icu::UnicodeString nothing;
        it->setText(nothing); // drop the alias before the text may go away
    } else {
        // Without break data fall back to code points.
        for (int i = 0; i < n; ++i)
            if (!(i > 0 && text_[i].isLowSurrogate() && text_[i - 1].isHighSurrogate()))
                starts_.push_back(i);
    }
    // The closing entry gives the last character an end. For "a\r\nb" the starts are 0, 1, 3, 4
    // and the offset table is 0, 1, -1, 2, 3; empty text gives a single 0 in both.
    starts_.push_back(n);
    indexOfUnit_.assign(size_t(n) + 1, -1);
    for (size_t i = 0; i < starts_.size(); ++i)
        indexOfUnit_[size_t(starts_[i])] = int(i);
}

QStringView GraphemeText::character(int index) const
{
    // The index must be below the character count; it is not checked.
    return QStringView(text_).mid(starts_[size_t(index)], starts_[size_t(index) + 1] - starts_[size_t(index)]);
}

QStringView GraphemeText::view(const TextRange& r) const
{
    return QStringView(text_).mid(starts_[size_t(r.start)], starts_[size_t(r.end)] - starts_[size_t(r.start)]);
}

QString GraphemeText::mid(const TextRange& r) const { return view(r).toString(); }

std::optional<int> GraphemeText::characterAt(int utf16) const
{
    // The offset just past the text is accepted and gives the character count, so it can serve as
    // a range's end.
    if (utf16 < 0 || utf16 >= int(indexOfUnit_.size()))
        return std::nullopt;
    const int i = indexOfUnit_[size_t(utf16)];
    // The offset falls inside a character, such as between CR and LF.
    if (i < 0)
        return std::nullopt;
    return i;
}

std::optional<TextRange> GraphemeText::fromUtf16(int utf16Start, int utf16End) const
{
    if (utf16End < utf16Start)
        return std::nullopt;
    const auto s = characterAt(utf16Start);
    const auto e = characterAt(utf16End);
    // Ends that split a character are refused rather than rounded; equal ends on a boundary give
    // an empty range.
    if (!s || !e)
        return std::nullopt;
    return TextRange{*s, *e};
}

int GraphemeText::numericCount(const TextRange& r) const
{
    int n = 0;
    for (int i = r.start; i < r.end; ++i)
        n += isNumeric(i) ? 1 : 0;
    return n;
}

int characterCount(const QString& text) { return GraphemeText(text).count(); }

} // namespace pardella
