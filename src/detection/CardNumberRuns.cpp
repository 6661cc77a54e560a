#include "CardNumberRuns.h"

#include "Validators.h"

namespace pardella {

namespace {

bool gapJoins(const GraphemeText& line, int from, int to)
{
    if (from >= to)
        return false;
    for (int i = from; i < to; ++i) {
        const QStringView c = line.character(i);
        if (c.size() != 1 || (c[0] != QLatin1Char(' ') && c[0] != QLatin1Char('\t') && c[0] != QLatin1Char('-')))
            return false;
    }
    return true;
}

} // namespace

std::vector<TextRange> bestCardNumberRuns(const std::vector<TextRange>& runs, const GraphemeText& line,
                                          const std::vector<TextRange>& excluded)
{
    // Filled from the last run backwards: best[s] describes the best choice for the runs
    // from s on, either "leave run s out" (the choice of s + 1) or a card from run s to
    // run `last` followed by the best choice from last + 1.
    struct Choice {
        int cards = 0;
        int digits = 0;
        int last = -1; // -1: run s is left out
        TextRange card;
    };
    const int n = int(runs.size());
    std::vector<Choice> best(size_t(n) + 1);
    for (int s = n - 1; s >= 0; --s) {
        Choice chosen = best[size_t(s) + 1];
        chosen.last = -1;
        int digits = 0;
        for (int j = s; j < n; ++j) {
            if (j > s && !gapJoins(line, runs[size_t(j) - 1].end, runs[size_t(j)].start))
                break;
            digits += runs[size_t(j)].length();
            if (digits > 19)
                break;
            if (digits < 13)
                continue;
            const TextRange candidate{runs[size_t(s)].start, runs[size_t(j)].end};
            bool blocked = false;
            for (const TextRange& e : excluded)
                if (rangesOverlap(candidate, e)) {
                    blocked = true;
                    break;
                }
            if (blocked || !LuhnValidator::isValid(line.view(candidate)))
                continue;
            const Choice& rest = best[size_t(j) + 1];
            const int cards = 1 + rest.cards;
            const int optionDigits = line.numericCount(candidate) + rest.digits;
            if (cards > chosen.cards || (cards == chosen.cards && optionDigits > chosen.digits))
                chosen = Choice{cards, optionDigits, j, candidate};
        }
        best[size_t(s)] = chosen;
    }
    std::vector<TextRange> out;
    for (int s = 0; s < n;) {
        if (best[size_t(s)].last < 0) {
            ++s;
            continue;
        }
        out.push_back(best[size_t(s)].card);
        s = best[size_t(s)].last + 1;
    }
    return out;
}

} // namespace pardella
