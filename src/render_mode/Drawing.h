// Small drawing helpers of the sample documents and store images: a canvas addressed in
// bottom-left pixel coordinates, colours from 0...1 components, pixel-sized fonts and a
// soft drop shadow.
#pragma once

#include "imaging/ValueTypes.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace pardella::render {

inline const QString cjkFamily = QStringLiteral("Noto Sans CJK SC");
inline const QString monoFamily = QStringLiteral("Noto Sans Mono CJK SC");

inline QColor rgba(double r, double g, double b, double a) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
inline QColor gray(double level, double alpha = 1) { return rgba(level, level, level, alpha); }

// A font of `pixelSize` bitmap pixels, at the installed weight nearest to `weight`.
QFont pixelFont(const QString& family, int pixelSize, QFont::Weight weight = QFont::Normal);

// A transparent bitmap whose drawing coordinates have their origin at the bottom left.
class Canvas {
public:
    // Throws ImageFailure(failure) when the bitmap cannot be made.
    Canvas(int width, int height, PardellaImageError failure = PardellaImageError::normalizationFailed);

    QImage& image() { return image_; }
    // Antialiased drawing with smooth image scaling.
    void prepare(QPainter& painter) const;

    QRectF rect(double x, double y, double w, double h) const { return QRectF(x, height_ - y - h, w, h); }
    QPointF point(double x, double y) const { return QPointF(x, height_ - y); }
    // One line of text with its baseline starting at (x, y).
    void text(QPainter& painter, const QString& text, const QFont& font, const QColor& color, double x,
              double y) const;

    // The finished image in the canonical format; throws ImageFailure(failure) if none.
    QImage take(PardellaImageError failure = PardellaImageError::normalizationFailed);

private:
    QImage image_;
    int height_;
};

// Fills `shape` moved by `offset` (top-left coordinates) with `color`, blurred by `blur`
// pixels, as the shadow under the shape drawn next.
void drawShadow(QPainter& painter, const QPainterPath& shape, QPointF offset, double blur, const QColor& color);

} // namespace pardella::render
