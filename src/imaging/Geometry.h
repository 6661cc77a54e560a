// Coordinate spaces used across the system:
//   normalized  - top-left origin, y down, fractions of width/height (region rectangles)
//   recognition - bottom-left origin, y up, fractions (boxes from the recogniser)
//   drawing     - bottom-left origin, y up, pixels
//   raster      - top-left pixel, row 0 on top, whole pixels
#pragma once

#include <QRect>
#include <QRectF>

namespace pardella {

// Limits a rectangle to the unit square, edge by edge, after standardizing a negative
// size. NaN edges become 0 before any comparison; infinities clamp like any other value.
QRectF clampToUnitSquare(const QRectF& rect);

// Normalized region space -> drawing space of a W x H image.
QRectF normalizedToDrawing(const QRectF& normalized, double width, double height);

// Recognition space <-> normalized region space (the same formula both ways).
QRectF recognitionToNormalized(const QRectF& recognition);
inline QRectF normalizedToRecognition(const QRectF& normalized) { return recognitionToNormalized(normalized); }

// Drawing space (whole-pixel rectangle) -> raster rectangle of an image H pixels high.
QRect drawingToRaster(const QRectF& drawing, int imageHeight);

// Normalized rectangle -> the smallest whole-pixel raster rectangle that covers it,
// limited to the image. Non-finite coordinates give an empty rectangle.
QRect normalizedToCoveringPixels(const QRectF& normalized, int width, int height);

bool isFiniteRect(const QRectF& rect);

} // namespace pardella
