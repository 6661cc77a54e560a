// The tiled anti-theft watermark: one line of text repeated in staggered diagonal rows
// across the whole image, drawn above every mask.
#pragma once

#include "ValueTypes.h"

#include <QDate>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace pardella {

// Copies beyond this count are not laid out (stored templates are not validated, and a
// tiny font would otherwise ask for millions of copies).
inline constexpr int maxWatermarkCopies = 100000;

// The line to draw: `text` trimmed at both ends, plus a blank and `date` as "yyyy-MM-dd"
// when the date is asked for. Empty when the watermark is off or the text is blank.
QString watermarkText(const WatermarkConfig& config, const QDate& date);

// Font size in pixels for a W x H image: fontSize * min(W, H) / 1200, but never below half
// of fontSize.
double watermarkFontSize(int width, int height, double fontSize);

// Density limited to 0...1 (NaN gives 0).
double watermarkDensity(double density);

struct WatermarkSteps {
    double stepX = 0;
    double stepY = 0;
};
// Distances between copies along a row and between rows, for a line `tw` wide and `lh`
// high at font size `s`.
WatermarkSteps watermarkSteps(double tw, double lh, double s, double density);

// Baseline origins of every copy in the rotated frame, centred on the image, in the y-up
// drawing space: rows from the lowest y upwards, each from left to right, odd rows shifted
// by half a step; the grid covers a square of side `diagonal`. Empty when a step is not
// finite or not above 0; at most maxWatermarkCopies origins.
std::vector<QPointF> watermarkOrigins(const WatermarkSteps& steps, double diagonal);

// Where the copies of one line fall: the image they are drawn on, the rotation in degrees
// (y-up, positive counter-clockwise) and the box one copy may cover around its baseline
// origin, in the painter's y-down frame.
struct WatermarkPlacement {
    QSizeF image;
    double angleDegrees = 0;
    QRectF copyBox;
};

// The origins of the grid above whose copy box meets the image, in the same order. The
// limit of maxWatermarkCopies counts only these, so on a tall or narrow image, where most
// of the grid lies beside the image, every part of it still gets its copies.
std::vector<QPointF> watermarkOrigins(const WatermarkSteps& steps, double diagonal,
                                      const WatermarkPlacement& placement);

// Draws the watermark onto `canvas` (canonical format) when `config` asks for it, with
// today's local date.
void drawWatermark(QImage& canvas, const WatermarkConfig& config);

// The family every watermark is drawn with, so that its look does not depend on the locale.
inline constexpr const char* watermarkFontFamily = "Noto Sans CJK SC";

} // namespace pardella
