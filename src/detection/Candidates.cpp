// The candidate step: rule matches placed on their characters, values found next to
// printed labels, and the snapshot's barcodes and faces, each with a stable key.
#include "SensitiveDetector.h"

#include "RangePlacement.h"
#include "SensitivePatternMatcher.h"
#include "SpatialLabelMatcher.h"
#include "imaging/Geometry.h"

#include <algorithm>
#include <cassert>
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

} // namespace

std::vector<DetectionCandidate> SensitiveDetector::makeCandidates(const DetectionOptions& options,
                                                                  const DetectionSnapshot& snapshot)
{
    std::vector<DetectionCandidate> list;
    const SensitivePatternMatcher& rules = matcher();

    // Rule matches inside single lines.
    for (size_t i = 0; i < snapshot.observations.size(); ++i) {
        const RecognizedLine& line = snapshot.observations[i];
        if (!line.text)
            continue;
        for (const SensitiveTextMatch& m :
             rules.findMatches(*line.text, options.enabledCategories, options.customKeywords)) {
            const bool narrow = m.range.start != 0 || m.category == SensitiveCategory::customKeyword;
            const QRectF box = rectForTextRange(m.range.start, m.range.end, line, narrow, line.boundingBox);
            const QRectF r = padded(clampToUnitSquare(recognitionToNormalized(box)), textPadding);
            list.push_back({QStringLiteral("text:%1:%2:%3:%4")
                                .arg(i)
                                .arg(category(m.category))
                                .arg(m.range.start)
                                .arg(m.range.end),
                            RedactionRegion{QUuid::createUuid(), r, RedactionSource::makeAuto(m.category, m.matchedText),
                                            true}});
        }
    }

    // Values printed next to labels.
    std::vector<SpatialTextObservation> observations;
    for (size_t k = 0; k < snapshot.observations.size(); ++k) {
        const RecognizedLine& line = snapshot.observations[k];
        if (line.text)
            observations.push_back(
                {int(k), *line.text, clampToUnitSquare(recognitionToNormalized(line.boundingBox).normalized())});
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
