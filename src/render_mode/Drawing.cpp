/*
 * Creates the bitmap, text and shadow primitives for drawn images. A Canvas owns a premultiplied
 * bitmap and flips y through its height; callers paint on image() after prepare(), then take()
 * returns the canonical conversion.
 */
#include "Drawing.h"

#include "imaging/ImageLoader.h"
#include "ui/look/Theme.h"

#include <opencv2/imgproc.hpp>

namespace pardella::render {

QFont pixelFont(const QString& family, int pixelSize, QFont::Weight weight)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(theme::nearestInstalledWeight(family, weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

Canvas::Canvas(int width, int height, PardellaImageError failure)
    : image_(width, height, QImage::Format_ARGB32_Premultiplied), height_(height)
{
    if (image_.isNull())
        throw ImageFailure(failure);
    // A new QImage holds uninitialised pixels, so it has to be cleared before drawing.
    image_.fill(Qt::transparent);
}

void Canvas::prepare(QPainter& painter) const
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

void Canvas::text(QPainter& painter, const QString& text, const QFont& font, const QColor& color, double x,
                  double y) const
{
    if (text.isEmpty())
        return;
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(point(x, y), text);
}

QImage Canvas::take(PardellaImageError failure)
{
    QImage result = toCanonical(image_);
    if (result.isNull())
        throw ImageFailure(failure);
    return result;
}

void drawShadow(QPainter& painter, const QPainterPath& shape, QPointF offset, double blur, const QColor& color)
{
    QPaintDevice* device = painter.device();
    if (device == nullptr)
        return;
    QImage mask(device->width(), device->height(), QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        return;
    mask.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the mask's pixels are changed directly.
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.fillPath(shape.translated(offset), color);
    }
    // The blur is twice the Gaussian's sigma: a blur of 24 gives sigma 12, and 0 leaves a
    // hard-edged shadow.
    const double sigma = blur / 2;
    if (sigma > 0) {
        // The matrix wraps the mask's own memory, row stride included, so the blur works in place.
        // Premultiplied pixels let all four channels blur alike without dark fringes.
        cv::Mat pixels(mask.height(), mask.width(), CV_8UC4, mask.bits(), size_t(mask.bytesPerLine()));
        cv::GaussianBlur(pixels, pixels, cv::Size(0, 0), sigma);
    }
    painter.drawImage(QPointF(0, 0), mask);
}

} // namespace pardella::render
