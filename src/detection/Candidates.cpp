// The candidate step: rule matches placed on their characters, values found next to
// printed labels, and the snapshot's barcodes and faces, each with a stable key.
#include "SensitiveDetector.h"

#include "RangePlacement.h"
#include "SensitivePatternMatcher.h"
#include "SpatialLabelMatcher.h"
#include "TextOffsets.h"
#include "imaging/Geometry.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <set>

namespace pardella {

namespace {

constexpr double textPadding = 0.004;
constexpr double valuePadding = 0.004;
constexpr double coverage = 0.9;

QRectF padded(const QRectF& r, double d)
{
    return clampToUnitSquare(QRectF(r.x() - d, r.y() - d, r.width() + 2 * d, r.height() + 2 * d));
}

double area(const QRectF& r) { return r.width() * r.height(); }

double intersectionArea(const QRectF& a, const QRectF& b)
{
    const double w = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    const double h = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return (w > 0 && h > 0) ? w * h : 0.0;
}

QString category(SensitiveCategory c) { return QString::fromLatin1(rawValue(c).data(), qsizetype(rawValue(c).size())); }

const SensitivePatternMatcher& matcher()
{
    static const SensitivePatternMatcher instance;
    return instance;
}

// The line that continues line i when a value wraps: directly below it (the gap at most
// 0.8 of its height), of about its height (a lone digit's box is lower than a Chinese line's)
// and starting at its left edge, as chat bubbles and narrow columns wrap text. The nearest
// such line, or -1.
int wrappedContinuation(const std::vector<QRectF>& boxes, const std::vector<bool>& hasText, size_t i)
{
    const QRectF& a = boxes[i];
    int best = -1;
    for (size_t j = 0; j < boxes.size(); ++j) {
        if (j == i || !hasText[j])
            continue;
        const QRectF& b = boxes[j];
        const double h = a.height();
        if (h <= 0 || b.height() < 0.5 * h || b.height() > 1.6 * h)
            continue;
        const double gap = b.top() - a.bottom();
        if (gap < -0.2 * h || gap > 0.8 * h || std::abs(b.left() - a.left()) > h)
            continue;
        if (best < 0 || b.top() < boxes[size_t(best)].top())
            best = int(j);
    }
    return best;
}

// Whether the characters [start, end) are inside one of the matches of the category c
// (`sameCategory`) or of another category than c.
bool coveredByMatch(const std::vector<SensitiveTextMatch>& own, SensitiveCategory c, bool sameCategory, int start,
                    int end)
{
    return std::any_of(own.begin(), own.end(), [&](const SensitiveTextMatch& m) {
        return (m.category == c) == sameCategory && m.range.start <= start && m.range.end >= end;
    });
}

// The region of the characters [start, end) of a line matched by a rule of `category`.
QRectF placedRect(const RecognizedLine& line, int start, int end, SensitiveCategory category)
{
    const bool narrow = start != 0 || category == SensitiveCategory::customKeyword;
    const QRectF box = rectForTextRange(start, end, line, narrow, line.boundingBox);
    return padded(clampToUnitSquare(recognitionToNormalized(box)), textPadding);
}

bool isValueCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('@') || c == QLatin1Char('.') || c == QLatin1Char('-') ||
           c == QLatin1Char('_');
}

} // namespace

std::vector<DetectionCandidate> SensitiveDetector::makeCandidates(const DetectionOptions& options,
                                                                  const DetectionSnapshot& snapshot)
{
    std::vector<DetectionCandidate> list;
    const SensitivePatternMatcher& rules = matcher();

    // Rule matches inside single lines.
    const size_t n = snapshot.observations.size();
    std::vector<std::vector<SensitiveTextMatch>> lineMatches(n);
    for (size_t i = 0; i < n; ++i) {
        const RecognizedLine& line = snapshot.observations[i];
        if (!line.text)
            continue;
        lineMatches[i] = rules.findMatches(*line.text, options.enabledCategories, options.customKeywords);
        for (const SensitiveTextMatch& m : lineMatches[i]) {
            const QRectF r = placedRect(line, m.range.start, m.range.end, m.category);
            list.push_back({QStringLiteral("text:%1:%2:%3:%4")
                                .arg(i)
                                .arg(category(m.category))
                                .arg(m.range.start)
                                .arg(m.range.end),
                            RedactionRegion{QUuid::createUuid(), r, RedactionSource::makeAuto(m.category, m.matchedText),
                                            true}});
        }
    }

    // Values wrapped onto the next line (a card number, an e-mail address or an address
    // broken at a chat bubble's edge): the rules run over the two lines joined, and a match
    // that runs across the join is placed on both lines, where it covers something that
    // neither line's own matches cover.
    std::vector<QRectF> boxes(n);
    std::vector<bool> hasText(n);
    for (size_t k = 0; k < n; ++k) {
        const RecognizedLine& line = snapshot.observations[k];
        hasText[k] = line.text && !line.text->isEmpty();
        boxes[k] = clampToUnitSquare(recognitionToNormalized(line.boundingBox).normalized());
    }
    {
        auto covered = [&](const QRectF& r) {
            return std::any_of(list.begin(), list.end(), [&](const DetectionCandidate& c) {
                return c.region.normalizedRect.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(r);
            });
        };
        for (size_t i = 0; i < n; ++i) {
            if (!hasText[i])
                continue;
            const int j = wrappedContinuation(boxes, hasText, i);
            if (j < 0)
                continue;
            const RecognizedLine& a = snapshot.observations[i];
            const RecognizedLine& b = snapshot.observations[size_t(j)];
            if (!isValueCharacter(a.text->back()) || !isValueCharacter(b.text->front()))
                continue;
            // Latin words wrap at a space; Chinese text, numbers and the dots, hyphens and
            // underscores of a long address or name at any character.
            auto latin = [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); };
            const QChar last = a.text->back(), first = b.text->front();
            const bool spaced = latin(last) && latin(first) && (last.isLetter() || first.isLetter());
            const QString joinedA = spaced ? *a.text + QLatin1Char(' ') : *a.text;
            const GraphemeText ta(joinedA), tb(*b.text);
            const QString joined = joinedA + *b.text;
            if (GraphemeText(joined).count() != ta.count() + tb.count())
                continue;
            const int na = ta.count();
            const int endA = spaced ? na - 1 : na; // where line a's own text ends
            const std::vector<SensitiveTextMatch>& ownA = lineMatches[i];
            const std::vector<SensitiveTextMatch>& ownB = lineMatches[size_t(j)];
            for (const SensitiveTextMatch& m : rules.findMatches(joined, options.enabledCategories, options.customKeywords)) {
                if (m.range.start >= endA || m.range.end <= na)
                    continue;
                const int endB = m.range.end - na;
                if (coveredByMatch(ownA, m.category, true, m.range.start, endA) &&
                    coveredByMatch(ownB, m.category, true, 0, endB))
                    continue;
                // A phone number at the end of one line and a date below it are two values
                // (each complete on its own line), though their digits joined may pass as a
                // card number.
                if (coveredByMatch(ownA, m.category, false, m.range.start, endA) ||
                    coveredByMatch(ownB, m.category, false, 0, endB))
                    continue;
                // A label value or address runs on only into a wrapped address part that the
                // next line's own rules end at the same place (…花园 / 家园3栋2单元601室).
                if (m.category == SensitiveCategory::contactAndOrder &&
                    (spaced || std::none_of(ownB.begin(), ownB.end(), [&](const SensitiveTextMatch& o) {
                         return o.category == SensitiveCategory::contactAndOrder && o.range.end == endB;
                     })))
                    continue;
                const struct {
                    const RecognizedLine& line;
                    size_t index;
                    int start, end;
                } parts[] = {{a, i, m.range.start, endA}, {b, size_t(j), 0, endB}};
                for (const auto& part : parts) {
                    const QRectF r = placedRect(part.line, part.start, part.end, m.category);
                    if (covered(r))
                        continue;
                    list.push_back({QStringLiteral("wrap:%1:%2:%3:%4:%5:%6")
                                        .arg(i)
                                        .arg(j)
                                        .arg(category(m.category))
                                        .arg(m.range.start)
                                        .arg(m.range.end)
                                        .arg(part.index),
                                    RedactionRegion{QUuid::createUuid(), r,
                                                    RedactionSource::makeAuto(m.category, m.matchedText), true}});
                }
            }
        }
    }

    // Values printed next to labels.
    std::vector<SpatialTextObservation> observations;
    for (size_t k = 0; k < n; ++k) {
        const RecognizedLine& line = snapshot.observations[k];
        if (line.text)
            observations.push_back({int(k), *line.text, boxes[k]});
    }
    for (const SpatialTextMatch& v : spatialLabelMatches(observations, options.enabledCategories, rules)) {
        const QRectF R = padded(v.rect, valuePadding);
        const double areaR = area(R);
        const bool covered = std::any_of(list.begin(), list.end(), [&](const DetectionCandidate& c) {
            return intersectionArea(c.region.normalizedRect, R) >= coverage * areaR;
        });
        if (covered)
            continue;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const DetectionCandidate& c) {
                                      const auto& s = c.region.source;
                                      return s.isAuto() && s.category == v.category &&
                                             intersectionArea(c.region.normalizedRect, R) >=
                                                 coverage * area(c.region.normalizedRect);
                                  }),
                   list.end());
        list.push_back({QStringLiteral("spatial:%1:%2").arg(v.index).arg(category(v.category)),
                        RedactionRegion{QUuid::createUuid(), R, RedactionSource::makeAuto(v.category, v.text), true}});
    }

    // Barcodes and faces, carried unchanged.
    for (size_t n = 0; n < snapshot.nonText.size(); ++n) {
        const RedactionRegion& region = snapshot.nonText[n];
        if (region.source.isAuto() && options.enabledCategories.count(region.source.category))
            list.push_back({QStringLiteral("nontext:%1").arg(n), region});
    }

    std::stable_sort(list.begin(), list.end(), [](const DetectionCandidate& a, const DetectionCandidate& b) {
        return a.region.normalizedRect.top() < b.region.normalizedRect.top();
    });
#ifndef NDEBUG
    std::set<QString> keys;
    for (const auto& c : list)
        assert(keys.insert(c.key).second);
#endif
    return list;
}

} // namespace pardella
