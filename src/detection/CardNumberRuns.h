// Which runs of digits in a line form payment-card numbers, joined across spaces, tabs
// and hyphens.
#pragma once

#include "TextOffsets.h"

#include <vector>

namespace pardella {

// `runs` are the character ranges of the maximal runs of "0"-"9" in `line`, in order.
// Among all ways to join consecutive runs into non-overlapping 13- to 19-digit,
// Luhn-valid candidates that overlap no `excluded` range, returns one with the most cards,
// then the most digits; on a full tie the one that leaves earlier runs out. Each range
// spans from the first digit of its first run to the last digit of its last run, in order
// of position. Linear in the number of runs, with no recursion.
std::vector<TextRange> bestCardNumberRuns(const std::vector<TextRange>& runs, const GraphemeText& line,
                                          const std::vector<TextRange>& excluded);

} // namespace pardella
