#include "Watermark.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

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

namespace {

bool validSteps(const WatermarkSteps& steps, double diagonal)
{
    const double sx = steps.stepX, sy = steps.stepY;
    return std::isfinite(sx) && std::isfinite(sy) && sx > 0 && sy > 0 && std::isfinite(diagonal);
}

// The painter's frame of the copies: origin at the image centre, turned by the angle. The
// layout is in y-up space, where a positive angle turns counter-clockwise; the painter is
// y-down, so the angle is negated and every y is flipped.
QTransform copyFrame(QSizeF image, double angleDegrees)
{
    QTransform frame;
    frame.translate(image.width() / 2.0, image.height() / 2.0);
    frame.rotate(-angleDegrees);
    return frame;
}

// The x extent of a convex polygon within the band lo <= y <= hi; empty when they miss.
std::optional<std::pair<double, double>> extentInBand(const std::array<QPointF, 4>& polygon, double lo, double hi)
{
    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    auto take = [&](double x) {
        left = std::min(left, x);
        right = std::max(right, x);
    };
    for (size_t i = 0; i < polygon.size(); ++i) {
        const QPointF p = polygon[i];
        const QPointF q = polygon[(i + 1) % polygon.size()];
        if (p.y() >= lo && p.y() <= hi)
            take(p.x());
        if (p.y() == q.y())
            continue;
        for (const double y : {lo, hi}) {
            if (y >= std::min(p.y(), q.y()) && y <= std::max(p.y(), q.y()))
                take(p.x() + (q.x() - p.x()) * (y - p.y()) / (q.y() - p.y()));
        }
    }
    if (left > right)
        return std::nullopt;
    return std::pair{left, right};
}

} // namespace

std::vector<QPointF> watermarkOrigins(const WatermarkSteps& steps, double diagonal,
                                      const WatermarkPlacement& placement)
{
    std::vector<QPointF> origins;
    const QRectF box = placement.copyBox;
    if (!validSteps(steps, diagonal) || !std::isfinite(placement.angleDegrees) || !box.isValid() ||
        !std::isfinite(box.width()) || !std::isfinite(box.height()) || placement.image.isEmpty())
        return origins;
    const double sx = steps.stepX, sy = steps.stepY;
    const double half = diagonal / 2;

    // The image as a polygon in the copies' (y-down) frame.
    const QTransform toFrame = copyFrame(placement.image, placement.angleDegrees).inverted();
    const double w = placement.image.width(), h = placement.image.height();
    const std::array<QPointF, 4> image = {toFrame.map(QPointF(0, 0)), toFrame.map(QPointF(w, 0)),
                                          toFrame.map(QPointF(w, h)), toFrame.map(QPointF(0, h))};
    double top = std::numeric_limits<double>::infinity(), bottom = -top;
    for (const QPointF& p : image) {
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }

    // Row i lies at y = -half + i * sy (y up), that is -y in the frame; its copies reach
    // from -y + box.top() to -y + box.bottom(). Only rows whose band meets the image count.
    const double lastRow = std::floor(diagonal / sy);
    const double firstHit = std::max(0.0, std::ceil((box.top() - bottom + half) / sy));
    const double lastHit = std::min(lastRow, std::floor((box.bottom() - top + half) / sy));
    // Each row meeting the image holds at least one copy unless its steps are absurdly
    // uneven; the bound on rows only keeps such settings from running for ever.
    double rowsLeft = 4.0 * maxWatermarkCopies;
    for (double i = firstHit; i <= lastHit && rowsLeft > 0; ++i, --rowsLeft) {
        const double y = -half + i * sy;
        const auto extent = extentInBand(image, -y + box.top(), -y + box.bottom());
        if (!extent)
            continue;
        const double start = std::fmod(i, 2.0) == 0 ? -half : -half + sx / 2;
        // Copy k stands at start + k * sx while that is at most half; it meets the image
        // when its box overlaps the extent.
        const double firstK = std::max(0.0, std::ceil((extent->first - box.right() - start) / sx));
        const double lastK = std::min(std::floor((half - start) / sx), std::floor((extent->second - box.left() - start) / sx));
        for (double k = firstK; k <= lastK; ++k) {
            if (origins.size() >= size_t(maxWatermarkCopies))
                return origins;
            origins.emplace_back(start + k * sx, y);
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
        // Glyphs may reach beyond their measured box: a pad of one font size around it.
        const QRectF ink = metrics.boundingRect(text).united(QRectF(0, -metrics.ascent(), tw, lh));
        const std::vector<QPointF> origins =
            watermarkOrigins(steps, diagonal, WatermarkPlacement{QSizeF(W, H), angle, ink.adjusted(-s, -s, s, s)});

        const RGBComponents rgb = components(config.color);
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue), float(opacity)));
        // The layout is in y-up space, where a positive angle turns counter-clockwise; the
        // painter is y-down, so the angle is negated and every y is flipped.
        painter.setTransform(copyFrame(QSizeF(W, H), angle));
        for (const QPointF& o : origins)
            painter.drawText(QPointF(o.x(), -o.y()), text);
    }
    canvas.setDotsPerMeterX(dpmX);
    canvas.setDotsPerMeterY(dpmY);
}

} // namespace pardella
