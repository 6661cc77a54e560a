// Connects labels and values printed on separate lines of one image: a line that is
// exactly a known label takes the nearest line to its right as its value, and address
// labels follow their value down over aligned continuation lines.
#pragma once

#include "SensitivePatternMatcher.h"
#include "imaging/ValueTypes.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace pardella {

// One recognised line. `rect` is normalized (origin top left, y down), inside the unit square.
struct SpatialTextObservation {
    int index = 0; // the line's position among the image's recognised lines
    QString text;
    QRectF rect;
};

struct SpatialTextMatch {
    int index = 0;
    QString text; // the whole value line
    QRectF rect;
    SensitiveCategory category = SensitiveCategory::contactAndOrder;

    friend bool operator==(const SpatialTextMatch& a, const SpatialTextMatch& b)
    {
        return a.index == b.index && a.text == b.text && sameRect(a.rect, b.rect) && a.category == b.category;
    }
};

// `observations` in index order; results in the order found. `matcher` finds the inline
// address value of a line that starts with an address label.
std::vector<SpatialTextMatch> spatialLabelMatches(const std::vector<SpatialTextObservation>& observations,
                                                  const CategorySet& enabled,
                                                  const SensitivePatternMatcher& matcher = SensitivePatternMatcher());

// Trimmed of whitespace, ":" and "：", lower-cased; whitespace removed from text with
// any non-ASCII scalar, otherwise runs of whitespace become one space.
QString normalizedLabelText(const QString& text);
bool hasLabelPrefix(const QString& text, const QStringList& labels);
// 18 characters once normalized and spaces removed: 17 numeric and a numeric or "x".
bool looksLikeResidentIDNumber(const QString& text);

} // namespace pardella
