// Geometry of the canvas, free of widgets: where the image sits, how zoom commands step and
// clamp, how the pointer maps to normalized region rectangles, how moves and resizes are
// limited, where the region action bar goes and what a press hits.
//
// Spaces: canvas points (origin top-left of the canvas), overlay points (origin at the
// displayed image's top-left corner, y down, one unit per point) and normalized image
// space (unit square, origin top-left).
#pragma once

#include "imaging/ValueTypes.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

namespace pardella::canvas {

inline constexpr double minZoom = 0.1;
inline constexpr double maxZoom = 4.0;
inline constexpr double barStepFactor = 1.2;  // zoom bar buttons
inline constexpr double menuStepFactor = 1.25; // canvas menu commands
inline constexpr double fitReservedWidth = 90;
inline constexpr double fitReservedHeight = 118;
inline constexpr double imageRaise = 12; // the image sits this far above the centre

// Gesture thresholds in points, measured from the press.
inline constexpr double drawThreshold = 6;
inline constexpr double moveThreshold = 3;
inline constexpr double handleThreshold = 1;
inline constexpr double panThreshold = 3;
inline constexpr double compareMaxDistance = 10;

inline constexpr double minRegionSide = 0.01; // of the image's width or height, for resizing
inline constexpr double handleDiameter = 9;
inline constexpr double handleHitSide = 18;

// --- Display rectangle -----------------------------------------------------------------

// Scale that fits the image into the canvas leaving the reserved margins free; never zero
// or negative for a non-empty image.
double fitScale(QSizeF imagePixels, QSizeF canvas);
// `zoom` 0 means fit; any other value is points per image pixel.
double displayScale(QSizeF imagePixels, QSizeF canvas, double zoom);
// The image's rectangle in canvas points: centred, raised a little, shifted by the pan.
QRectF displayedImageRect(QSizeF imagePixels, QSizeF canvas, double zoom, QSizeF pan);

// --- Zoom commands -----------------------------------------------------------------------

// Limits a fixed zoom to 0.1...4.0 (a non-finite value becomes the lower limit).
double clampZoom(double zoom);
double zoomInFrom(double effectiveZoom, double factor = barStepFactor);
double zoomOutFrom(double effectiveZoom, double factor = barStepFactor);
// Zoom during a pinch that began at `start` with the gesture's total magnification.
double pinchZoom(double start, double magnification);
// "适应窗口" for fit, otherwise the whole percent (truncated) and "%".
QString zoomLabel(double zoom);

// --- Pan ---------------------------------------------------------------------------------

// Wheel deltas in points from a wheel event's pixel and angle deltas: the pixel delta when
// the device gives one, otherwise 60 points per notch (120 eighths of a degree).
QPointF wheelDeltaPoints(QPoint pixelDelta, QPoint angleDelta);
// Scrolling moves the image right with positive x and up with positive y.
QSizeF panAfterScroll(QSizeF pan, QPointF delta);

// --- Region boxes ------------------------------------------------------------------------

QRectF overlayBox(const QRectF& normalized, double w, double h);
QRectF normalizedFromOverlay(const QRectF& overlay, double w, double h);
// The region a rubber band from `start` to `end` (overlay points, any direction) stands for,
// limited to the image.
QRectF drawnRegion(QPointF start, QPointF end, double w, double h);
// Region `start` moved by the translation (points); keeps its size and stays in the image.
QRectF movedRegion(const QRectF& start, QPointF translation, double w, double h);
// Region `start` with corner `corner` (0 top-left, 1 top-right, 2 bottom-left,
// 3 bottom-right) dragged by the translation; only the two edges at that corner move, and each
// side keeps at least 0.01 of the image.
QRectF resizedRegion(const QRectF& start, int corner, QPointF translation, double w, double h);
// Centre of handle `corner` and its square hit area, in overlay points.
QPointF handleCenter(const QRectF& box, int corner);
QRectF handleHitRect(const QRectF& box, int corner);

// --- Region action bar -------------------------------------------------------------------

// Centre of the action bar of a box, in overlay points.
QPointF actionBarCenter(const QRectF& box, double w, double h);

// Layout of the bar's content relative to its own top-left corner.
struct ActionBarLayout {
    QRectF frame; // the capsule
    QRectF label;
    QRectF firstSeparator;
    QRectF toggle;
    QRectF secondSeparator;
    QRectF trash;
};
// Content sizes in points: label text, toggle text, trash symbol.
ActionBarLayout layoutActionBar(QSizeF label, QSizeF toggle, QSizeF trash);
// The same layout placed around a centre.
ActionBarLayout placedActionBar(const ActionBarLayout& layout, QPointF center);

// "手动" for manual regions, else the category's title.
QString regionLabel(const RedactionRegion& region);
// "已打码" while masked, else "已放行".
QString toggleTitle(const RedactionRegion& region);

// --- Hit testing -------------------------------------------------------------------------

enum class HitKind { none, surface, box, handle, barToggle, barTrash, barBody };

struct Hit {
    HitKind kind = HitKind::none;
    QUuid id;
    int corner = -1;

    friend bool operator==(const Hit&, const Hit&) = default;
};

// What a press at `q` (overlay points) reaches, front to back: later regions before earlier
// ones; on the selected region its bar, then its handles, then its box; then the drawing
// surface over the image. Boxes take part only while `showBoxes` is true. `barLayout` is the
// unplaced bar layout of the selected region.
Hit hitTest(const std::vector<RedactionRegion>& regions, const std::optional<QUuid>& selected, bool showBoxes,
            double w, double h, QPointF q, const ActionBarLayout& barLayout);

// --- Drops -------------------------------------------------------------------------------

struct DropPlan {
    enum class Kind { ignore, file, data, bitmap };
    Kind kind = Kind::ignore;
    QString path;   // file: the first dropped local file
    QString format; // data: the first image MIME type offered
};

// What to load from a drop: the first URL when it is a local file, else the first offered
// image/* type, else the bitmap when there is one.
DropPlan planDrop(const QList<QUrl>& urls, const QStringList& formats, bool hasImage);

} // namespace pardella::canvas
