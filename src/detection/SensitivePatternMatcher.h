// Classifies one line of recognised text: the pieces that hold private information, each
// with its category, text and character range. Matches never overlap and come ordered by
// start.
#pragma once

#include "AddressDetector.h"
#include "PhoneNumberDetector.h"
#include "TextOffsets.h"
#include "imaging/ValueTypes.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace pardella {

struct SensitiveTextMatch {
    SensitiveCategory category = SensitiveCategory::customKeyword;
    QString matchedText; // trimmed for phone-detector results and label values
    TextRange range;     // characters of the searched line

    friend bool operator==(const SensitiveTextMatch&, const SensitiveTextMatch&) = default;
};

// Tie-break between matches of equal length (lower wins).
int categoryPriority(SensitiveCategory category);
// Longer first; then lower priority; then earlier start.
bool matchPrecedes(const SensitiveTextMatch& a, const SensitiveTextMatch& b);

class SensitivePatternMatcher {
public:
    // The default phone-number and postal-address detectors.
    SensitivePatternMatcher();
    // Either detector may be null: its step is then skipped.
    SensitivePatternMatcher(std::shared_ptr<const PhoneNumberDetector> phones,
                            std::shared_ptr<const AddressDetector> addresses);

    // No state is kept between calls; safe on several threads at once.
    std::vector<SensitiveTextMatch> findMatches(const QString& line, const CategorySet& enabled,
                                                const QStringList& customKeywords) const;

private:
    std::shared_ptr<const PhoneNumberDetector> phones_;
    std::shared_ptr<const AddressDetector> addresses_;
};

} // namespace pardella
