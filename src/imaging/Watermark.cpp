#include "Watermark.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace pardella {

namespace {

// At 72 dots per inch a point is a pixel, so fractional pixel sizes stay exact.
constexpr int pixelDotsPerMeter = 2835;

double clampUnit(double v)
{
    if (std::isnan(v) || v <= 0)
        return 0;
    return v >= 1 ? 1 : v;
}

} // namespace

QString watermarkText(const WatermarkConfig& config, const QDate& date)
{
    if (!config.isEnabled)
        return {};
    QString text = config.text.trimmed();
    if (text.isEmpty())
        return {};
    if (config.appendCurrentDate)
        text += QLatin1Char(' ') + date.toString(QStringLiteral("yyyy-MM-dd"));
    return text;
}

double watermarkFontSize(int width, int height, double fontSize)
{
    const double k = double(std::min(width, height)) / 1200.0;
    return k >= 0.5 ? fontSize * k : fontSize * 0.5;
}

double watermarkDensity(double density) { return clampUnit(density); }

WatermarkSteps watermarkSteps(double tw, double lh, double s, double density)
{
    const double d = watermarkDensity(density);
    return WatermarkSteps{std::max((1.35 - 1.07 * d) * tw + tw, 0.6 * s + tw),
                          std::max((4.2 - 2.45 * d) * lh, 1.55 * lh)};
}

std::vector<QPointF> watermarkOrigins(const WatermarkSteps& steps, double diagonal)
{
    std::vector<QPointF> origins;
    const double sx = steps.stepX, sy = steps.stepY;
    if (!std::isfinite(sx) || !std::isfinite(sy) || !(sx > 0) || !(sy > 0) || !std::isfinite(diagonal))
        return origins;
    const double half = diagonal / 2;
    for (long i = 0;; ++i) {
        const double y = -half + double(i) * sy;
        if (!(y <= half))
            break;
        for (double x = (i % 2 == 0) ? -half : -half + sx / 2; x <= half; x += sx) {
            if (origins.size() >= size_t(maxWatermarkCopies))
                return origins;
            origins.emplace_back(x, y);
        }
    }
    return origins;
}

void drawWatermark(QImage& canvas, const WatermarkConfig& config)
{
    const QString text = watermarkText(config, QDate::currentDate());
    if (text.isEmpty() || canvas.isNull())
        return;
    const int W = canvas.width(), H = canvas.height();
    const double s = watermarkFontSize(W, H, config.fontSize);
    const double opacity = clampUnit(config.opacity);
    if (!std::isfinite(s) || !(s > 0) || opacity == 0)
        return;
    const double angle = std::isfinite(config.angleDegrees) ? std::fmod(config.angleDegrees, 360.0) : 0.0;

    const int dpmX = canvas.dotsPerMeterX(), dpmY = canvas.dotsPerMeterY();
    canvas.setDotsPerMeterX(pixelDotsPerMeter);
    canvas.setDotsPerMeterY(pixelDotsPerMeter);
    {
        QFont font;
        font.setFamilies({QString::fromLatin1(watermarkFontFamily)});
        font.setPointSizeF(s);
        const QFontMetricsF metrics(font, &canvas);
        const double tw = metrics.horizontalAdvance(text);
        const double lh = metrics.ascent() + metrics.descent();
        const WatermarkSteps steps = watermarkSteps(tw, lh, s, config.density);
        const double diagonal = std::ceil(std::sqrt(double(W) * W + double(H) * H));
        const std::vector<QPointF> origins = watermarkOrigins(steps, diagonal);

        const RGBComponents rgb = components(config.color);
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue), float(opacity)));
        // The layout is in y-up space, where a positive angle turns counter-clockwise; the
        // painter is y-down, so the angle is negated and every y is flipped.
        painter.translate(W / 2.0, H / 2.0);
        painter.rotate(-angle);
        // Copies wholly outside the canvas would be clipped anyway; skipping them saves the
        // glyph rasterisation (about half the grid lies outside the image).
        const QTransform toCanvas = painter.transform();
        const QRectF canvasRect(0, 0, W, H);
        const QRectF ink = metrics.boundingRect(text).united(QRectF(0, -metrics.ascent(), tw, lh));
        const double pad = s; // glyphs may reach beyond their measured box
        for (const QPointF& o : origins) {
            const QPointF baseline(o.x(), -o.y());
            const QRectF box = ink.translated(baseline).adjusted(-pad, -pad, pad, pad);
            if (!toCanvas.mapRect(box).intersects(canvasRect))
                continue;
            painter.drawText(baseline, text);
        }
    }
    canvas.setDotsPerMeterX(dpmX);
    canvas.setDotsPerMeterY(dpmY);
}

} // namespace pardella
