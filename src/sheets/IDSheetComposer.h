// Composing the two sides of an identity document onto one white page: each side is
// shrunk to a size bound and turned by the user's rotation, then both are placed front
// above back. Pure functions of their inputs, callable on any thread, no cancellation.
#pragma once

#include "imaging/ValueTypes.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace pardella {

enum class IDSheetLayout {
    a4PrintPortrait, // fixed 1654 × 2339 px page (A4 at 200 ppi)
    compactVertical, // as wide as the cards plus 96 px, as high as both cards plus 144 px
};

inline constexpr std::array<IDSheetLayout, 2> allIDSheetLayouts = {IDSheetLayout::a4PrintPortrait,
                                                                  IDSheetLayout::compactVertical};

// Raw value: the case name.
std::string_view rawValue(IDSheetLayout layout);
std::optional<IDSheetLayout> idSheetLayoutFromRaw(std::string_view raw);
QString title(IDSheetLayout layout);

enum class IDSheetError {
    contextCreationFailed, // no drawing surface of the requested size
    imageCreationFailed,   // a finished surface could not be turned into an image
};

const char* description(IDSheetError e);

using IDSheetFailure = Failure<IDSheetError>;

// The largest page or surface side that QPainter's raster engine draws correctly; anything
// larger is refused with contextCreationFailed instead of producing a broken page.
inline constexpr int kMaxSheetSurfaceSide = 32767;

// Where the cards go on the page, in pixels from the top-left corner (y down). The
// rectangles are exact (not rounded).
struct IDSheetPlacement {
    qint64 pageWidth = 0;
    qint64 pageHeight = 0;
    QRectF front;
    QRectF back;
};

// The page geometry for two prepared sides of the given sizes (both at least 1 × 1).
// Sides are computed in 64-bit integers, so the page of an extreme aspect ratio is reported
// as it is; composeIDSheet refuses pages it cannot draw.
IDSheetPlacement idSheetPlacement(IDSheetLayout layout, QSize preparedFront, QSize preparedBack, int maxWidth);

// Shrinks `image` so that its longer side is at most `maxSide` (truncating, sides at least
// 1; never enlarged) and turns it clockwise by `rotationDegrees` (any value, normalised into
// 0...359). An image that fits and is not turned comes back as the very same image, in its
// own pixel format; every other result is in the canonical format. Throws IDSheetFailure.
QImage prepareCardSide(const QImage& image, int rotationDegrees, int maxSide);

// Prepares both sides with a bound of 2 · maxWidth (front first; a front failure is thrown
// before the back is touched) and draws them on a white page with a thin grey outline.
// Returns the page in the canonical format. Throws IDSheetFailure.
QImage composeIDSheet(const QImage& front, const QImage& back, int frontRotation, int backRotation,
                      IDSheetLayout layout, int maxWidth);

} // namespace pardella
