// Placing a character range of a recognised line: the line's own box operation over its
// per-character and word boxes, and the estimate used when that box cannot be trusted.
// Character = extended grapheme cluster; ranges are half-open [start, end).
#pragma once

#include "DetectionTypes.h"

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace pardella {

// The characters of a text, in order.
QStringList splitCharacters(const QString& text);

// True when one of the text's Unicode scalars is at or above U+2E80 (wide East Asian).
bool containsWideScalar(QStringView text);

// True for a rectangle of zero (or undefined) width or height after standardizing.
bool isEmptyBox(const QRectF& box);

// True when the line carries one box per character of its text (and no test behaviour).
bool hasCharacterBoxes(const RecognizedLine& line);

// The line's box for the character range [start, end) of its text, recognition space:
// the union of the per-character boxes inside the range, reaching into the middle of a
// punctuation mark right before or after it; without per-character boxes, the union of the
// boxes of the words the range touches. No box when none of them has one.
// Throws DetectionError when the operation fails.
std::optional<QRectF> rangeBox(const RecognizedLine& line, int start, int end);

// Estimated box of the range [start, end) of `piece` (characters) inside the piece's box:
// characters are weighted 1.85 when wide, else 1; only x and width change.
QRectF interpolatedRangeRect(const QStringList& piece, int start, int end, const QRectF& box);

// The box to use for the range [start, end) of the line's text (recognition space).
// `narrow` means the range may be part of a word whose box the platform gave for it. When
// the range box is nearly as wide as its word's box it is taken for a word-wide box and the
// range is placed by weight inside the word; when it came from per-character boxes, it is
// kept as well.
// Throws DetectionError when the line's box operation fails.
QRectF rectForTextRange(int start, int end, const RecognizedLine& line, bool narrow, const QRectF& lineBox);

} // namespace pardella
