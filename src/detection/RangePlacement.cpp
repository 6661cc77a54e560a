/*
 * Turns a character range of a recognised line into a rectangle. Text is first split into grapheme
 * clusters, since ranges and per-character boxes are both indexed by them. rangeBox then joins the
 * line's own character or word boxes, and rectForTextRange checks that result against the
 * whitespace-delimited word around the range. Where the line's box is missing, empty or as wide as
 * the word, a share of the word's or line's box is computed from character weights instead. The
 * one state kept between calls is a break iterator per thread.
 */
#include "RangePlacement.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pardella {

namespace {

bool isWhitespaceCharacter(const QString& ch)
{
    if (ch.isEmpty())
        return false;
    const char32_t first = QStringView(ch).toUcs4().value(0);
    return u_hasBinaryProperty(UChar32(first), UCHAR_WHITE_SPACE);
}

QRectF unite(const std::optional<QRectF>& acc, const QRectF& r)
{
    // An unset accumulator means no box was usable so far, which rangeBox passes on as "no box"
    // rather than as a rectangle at the origin.
    const QRectF n = r.normalized();
    return acc ? acc->united(n) : n;
}

bool usableBox(const QRectF& r)
{
    // One infinite or NaN box would spoil the whole union, so such boxes are left out like empty
    // ones.
    const QRectF n = r.normalized();
    return std::isfinite(n.x()) && std::isfinite(n.y()) && n.width() > 0 && n.height() > 0 &&
           std::isfinite(n.width()) && std::isfinite(n.height());
}

bool isPunctuation(const QString& ch)
{
    if (ch.isEmpty())
        return false;
    const QChar first = ch.front();
    // A mark beyond U+FFFF takes two UTF-16 units, which must be joined before its category can be
    // looked up. Only the first code point of the cluster decides.
    const char32_t c = first.isHighSurrogate() && ch.size() > 1 ? QChar::surrogateToUcs4(first, ch.at(1)) : first.unicode();
    return u_ispunct(UChar32(c)); // the general categories P*
}


} // namespace

QStringList splitCharacters(const QString& text)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    UErrorCode status = U_ZERO_ERROR;
    // An iterator carries its text and position, so threads cannot share one. The root locale
    // keeps the split independent of the user's language. If creation fails, the pointer stays
    // null for this thread and each UTF-16 unit counts as a character.
    thread_local std::unique_ptr<icu::BreakIterator> prototype(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (!prototype) {
        for (QChar c : text)
            out.push_back(QString(c));
        return out;
    }
    // This is a read-only alias without a copy, so `text` must stay unchanged while the iterator
    // walks over it.
    const icu::UnicodeString u(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    prototype->setText(u);
    int32_t start = prototype->first();
    for (int32_t end = prototype->next(); end != icu::BreakIterator::DONE; start = end, end = prototype->next())
        out.push_back(text.mid(start, end - start));
    // Drop the alias of `text` before it goes away.
    prototype->setText(icu::UnicodeString());
    return out;
}

bool containsWideScalar(QStringView text)
{
    for (char32_t c : text.toUcs4())
        if (c >= 0x2E80)
            return true;
    return false;
}

bool isEmptyBox(const QRectF& box)
{
    const QRectF n = box.normalized();
    // The negated test makes a NaN width or height count as empty, because a comparison with NaN
    // is false.
    return !(n.width() > 0 && n.height() > 0);
}

bool hasCharacterBoxes(const RecognizedLine& line)
{
    // The counts must agree because rangeBox uses character indexes directly on characterBoxes.
    // Otherwise it turns to the word boxes.
    return line.rangeBoxBehaviour == RecognizedLine::RangeBoxBehaviour::fromBoxes && line.text &&
           !line.characterBoxes.empty() &&
           line.characterBoxes.size() == size_t(splitCharacters(*line.text).size());
}

std::optional<QRectF> rangeBox(const RecognizedLine& line, int start, int end)
{
    using B = RecognizedLine::RangeBoxBehaviour;
    switch (line.rangeBoxBehaviour) {
    case B::fails:
        throw DetectionError(QStringLiteral("无法确定文字范围的位置。"));
    case B::noBox:
        return std::nullopt;
    // This box has no area, so rectForTextRange treats it like a missing one and estimates.
    case B::emptyBox:
        return QRectF(line.boundingBox.x(), line.boundingBox.y(), 0, 0);
    case B::fromBoxes:
        break;
    }
    if (!line.text || start >= end)
        return std::nullopt;
    const QStringList chars = splitCharacters(*line.text);
    const int count = int(chars.size());
    start = std::max(start, 0);
    end = std::min(end, count);
    std::optional<QRectF> box;
    if (hasCharacterBoxes(line)) {
        for (int i = start; i < end; ++i)
            if (usableBox(line.characterBoxes[size_t(i)]))
                box = unite(box, line.characterBoxes[size_t(i)]);
        // The boundary between two characters' boxes is the recogniser's estimate and can sit
        // short of a glyph's last stroke. Where the range meets a punctuation mark ("Terrace,",
        // "张三，", "：13800138000"), its box reaches into the middle of the mark's box: the
        // mark holds nothing to keep readable, the glyph beside it does.
        auto middle = [&](int i) { return line.characterBoxes[size_t(i)].normalized().center().x(); };
        // `end` is the first character after the range. With a range box ending at x = 100 and a
        // comma's box from 100 to 108, the right edge moves to 104; max keeps the box from
        // shrinking.
        if (box && end < count && isPunctuation(chars[end]) && usableBox(line.characterBoxes[size_t(end)]))
            box->setRight(std::max(box->right(), middle(end)));
        if (box && start > 0 && isPunctuation(chars[start - 1]) && usableBox(line.characterBoxes[size_t(start - 1)]))
            box->setLeft(std::min(box->left(), middle(start - 1)));
        return box;
    }
    // Touching a word takes its whole box: range [6, 8) in a word [4, 8) gets the box of all four
    // characters. This is why rectForTextRange compares widths.
    for (const auto& w : line.words)
        if (w.start < end && start < w.end && usableBox(w.box))
            box = unite(box, w.box);
    return box;
}

QRectF interpolatedRangeRect(const QStringList& piece, int start, int end, const QRectF& box)
{
    // For the piece "电话12" the weights are 1.85 + 1.85 + 1 + 1 = 5.7. In a box 57 wide, the range
    // [2, 4) starts 37 from the left and is 20 wide.
    auto weight = [](const QString& ch) { return containsWideScalar(ch) ? 1.85 : 1.0; };
    double total = 0, before = 0, inside = 0;
    for (int i = 0; i < piece.size(); ++i) {
        const double w = weight(piece[i]);
        total += w;
        if (i < start)
            before += w;
        else if (i < end)
            inside += w;
    }
    // The lower bound of 1 avoids a division by zero for an empty piece, and an empty range still
    // gets the width of half a narrow character.
    const double denom = std::max(total, 1.0);
    return QRectF(box.left() + box.width() * before / denom, box.top(), box.width() * std::max(inside, 0.5) / denom,
                  box.height());
}

QRectF rectForTextRange(int start, int end, const RecognizedLine& line, bool narrow, const QRectF& lineBox)
{
    const QStringList chars = splitCharacters(line.text.value_or(QString()));
    const int n = int(chars.size());
    // The range is widened to the nearest whitespace on both sides, giving the word [ws, we). Text
    // written without spaces forms one long word.
    int ws = std::clamp(start, 0, n);
    while (ws > 0 && !isWhitespaceCharacter(chars[ws - 1]))
        --ws;
    int we = std::clamp(end, 0, n);
    while (we < n && !isWhitespaceCharacter(chars[we]))
        ++we;
    const int m = end - start;
    const int w = we - ws;
    const QStringList word = chars.mid(ws, w);

    const std::optional<QRectF> rangeRect = rangeBox(line, start, end);
    if (rangeRect && !isEmptyBox(*rangeRect)) {
        const QRectF b = rangeRect->normalized();
        // If the word's box is 100 wide, a range box of 97 is replaced or joined by the estimate,
        // while one of 80 is returned as it is. For characters [4, 15) of the word
        // "tel:13800138000" the estimate starts at 4/15 of the width and takes 11/15 of it.
        if (narrow && m < w) {
            const std::optional<QRectF> wordRect = rangeBox(line, ws, we);
            if (wordRect && !isEmptyBox(*wordRect) && b.width() >= 0.95 * wordRect->normalized().width()) {
                const QRectF estimate = interpolatedRangeRect(word, start - ws, end - ws, wordRect->normalized());
                // A box built from the characters' own cells is exact, and the estimate can
                // sit beside the characters when the rest of the word is narrower than its
                // weight (a full-width colon before a long number): keep both.
                return hasCharacterBoxes(line) ? estimate.united(b) : estimate;
            }
        }
        return *rangeRect;
    }
    // The range has no box of its own here, but other characters of its word may have one, and
    // that places it more closely than the whole line does.
    if (narrow && m < w) {
        const std::optional<QRectF> wordRect = rangeBox(line, ws, we);
        if (wordRect && !isEmptyBox(*wordRect))
            return interpolatedRangeRect(word, start - ws, end - ws, wordRect->normalized());
    }
    return interpolatedRangeRect(chars, start, end, lineBox);
}

} // namespace pardella
