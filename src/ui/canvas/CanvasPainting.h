// Painting helpers of the canvas and its floating controls: soft shadows of rounded shapes,
// a busy spinner and the region outline pen.
#pragma once

#include <QColor>
#include <QPen>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace pardella::canvas {

// A shadow of the rounded rectangle `rect` (corner radius `radius`), blurred over about
// `blur` points and moved by `offset`. Large shapes are drawn from a cached nine-patch, so the
// cost does not grow with the shape.
void paintShadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal blur,
                 QPointF offset);

// An indeterminate spinner: twelve spokes fading behind the one at `phase` (0...11).
void paintSpinner(QPainter& painter, const QRectF& rect, int phase, const QColor& color);

// A stroke with the corner and end look of the overlay outlines; `dashes` in points.
QPen outlinePen(const QColor& color, qreal width, const QVector<qreal>& dashes = {});

// The grey behind the image card, a little darker than the window.
QColor underPageColor();
// Grey of a region that is not masked.
QColor systemGray();
QColor systemOrange();

} // namespace pardella::canvas
