// Character positions in detection text. A character is a user-perceived character
// (an extended grapheme cluster); every position, length and offset that detection
// reports counts these, never bytes or UTF-16 units.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace pardella {

// Half-open range [start, end). Its unit is stated where it is used: character
// positions unless a comment says UTF-16 code units.
struct TextRange {
    int start = 0;
    int end = 0;

    int length() const { return end - start; }
    bool isEmpty() const { return end <= start; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// Both non-empty and each starting before the other ends; touching ranges do not overlap.
inline bool rangesOverlap(const TextRange& a, const TextRange& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.start < b.end && b.start < a.end;
}

// A character whose first scalar has the Unicode White_Space property.
bool isWhitespaceCharacter(QStringView character);
// A character whose first scalar has a Unicode numeric type (any script's digits,
// Han numerals, Roman numerals and the like).
bool isNumericCharacter(QStringView character);

// A line of text with its character boundaries, built once and then read-only.
class GraphemeText {
public:
    GraphemeText() : starts_{0} {}
    explicit GraphemeText(const QString& text);

    const QString& text() const { return text_; }
    int count() const { return int(starts_.size()) - 1; }

    // UTF-16 offset where character `index` starts (index == count() gives the end).
    int utf16Offset(int index) const { return starts_[size_t(index)]; }
    QStringView character(int index) const;
    QString mid(const TextRange& characters) const;
    QStringView view(const TextRange& characters) const;

    // The character index at a UTF-16 offset, when the offset is a character boundary.
    std::optional<int> characterAt(int utf16) const;
    // A UTF-16 range as a character range; nothing when an end falls inside a character
    // or outside the text.
    std::optional<TextRange> fromUtf16(int utf16Start, int utf16End) const;

    bool isWhitespace(int index) const { return isWhitespaceCharacter(character(index)); }
    bool isNumeric(int index) const { return isNumericCharacter(character(index)); }
    int numericCount(const TextRange& characters) const;

private:
    QString text_;
    std::vector<int> starts_;      // count() + 1 entries
    std::vector<int> indexOfUnit_; // size() + 1 entries, -1 inside a character
};

// Number of characters of a text.
int characterCount(const QString& text);

} // namespace pardella
