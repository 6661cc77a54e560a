/*
 * Computes image placement, zoom, region edits and press targets without keeping state: sizes,
 * rectangles and points go in and a new value comes out. Zoom 0 stands for fit, and displayScale
 * resolves it before displayedImageRect places the image. Regions are fractions of the image,
 * multiplied by the overlay size w × h for hit tests and divided by it when a drag is turned back
 * into a region. The action bar is laid out at its own origin, and hitTest moves it to the
 * selected box.
 */
#include "CanvasGeometry.h"

#include "imaging/Geometry.h"

#include <algorithm>
#include <cmath>

namespace pardella::canvas {

namespace {

// All four edges count as inside, so even a box of zero width can be hit along its line.
bool inside(const QRectF& r, QPointF p)
{
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

// A button's hit area: its content widened by half the spacing on both sides and spanning
// the bar's height.
QRectF buttonHitRect(const QRectF& content, const QRectF& bar)
{
    // The 3.5 is half of barSpacing and has to change with it. Toggle and trash lie 7 + 1 + 7 = 15
    // apart, which leaves 8 points between their hit areas that reach only the bar's body.
    return QRectF(content.left() - 3.5, bar.top(), content.width() + 7, bar.height());
}

constexpr double barSpacing = 7;
constexpr double barPaddingH = 10;
constexpr double barPaddingV = 7;
constexpr double barSeparatorHeight = 14;
constexpr double barEdgeInset = 105;

} // namespace

double fitScale(QSizeF imagePixels, QSizeF canvas)
{
    const double iw = imagePixels.width();
    const double ih = imagePixels.height();
    // The negated comparisons also catch NaN, and an empty image gets scale 1 instead of a
    // division by zero.
    if (!(iw > 0) || !(ih > 0))
        return 1;
    // The smaller ratio keeps the whole image visible: 1000 × 500 pixels in a 590 × 618 canvas
    // give min(500 / 1000, 500 / 500) = 0.5. A canvas smaller than the margins counts as 1 point.
    return std::min(std::max(canvas.width() - fitReservedWidth, 1.0) / iw,
                    std::max(canvas.height() - fitReservedHeight, 1.0) / ih);
}

double displayScale(QSizeF imagePixels, QSizeF canvas, double zoom)
{
    return zoom != 0 ? zoom : fitScale(imagePixels, canvas);
}

QRectF displayedImageRect(QSizeF imagePixels, QSizeF canvas, double zoom, QSizeF pan)
{
    const double s = displayScale(imagePixels, canvas, zoom);
    const double w = imagePixels.width() * s;
    const double h = imagePixels.height() * s;
    const double x = (canvas.width() - w) / 2 + pan.width();
    const double y = (canvas.height() - h) / 2 - imageRaise + pan.height();
    return QRectF(x, y, w, h);
}

double clampZoom(double zoom)
{
    // NaN would pass through min and max unchanged, because comparisons with it are false.
    if (std::isnan(zoom))
        return minZoom;
    return std::min(std::max(zoom, minZoom), maxZoom);
}

double zoomInFrom(double effectiveZoom, double factor) { return clampZoom(effectiveZoom * factor); }

double zoomOutFrom(double effectiveZoom, double factor) { return clampZoom(effectiveZoom / factor); }

double pinchZoom(double start, double magnification) { return clampZoom(start * magnification); }

QString zoomLabel(double zoom)
{
    if (zoom == 0)
        return QStringLiteral("适应窗口");
    // Bounding the value first keeps the conversion to an integer defined for huge zooms.
    // Truncation shows 0.999 as 99%.
    const double percent = std::isfinite(zoom) ? std::clamp(zoom * 100, -1e9, 1e9) : 0;
    return QString::number(static_cast<long long>(std::trunc(percent))) + QLatin1Char('%');
}

QPointF wheelDeltaPoints(QPoint pixelDelta, QPoint angleDelta)
{
    if (!pixelDelta.isNull())
        return QPointF(pixelDelta);
    return QPointF(angleDelta) * 0.5;
}

QSizeF panAfterScroll(QSizeF pan, QPointF delta)
{
    // Pan height grows downwards, so a delta of (0, 60) is subtracted and lifts the image by 60
    // points.
    return QSizeF(pan.width() + delta.x(), pan.height() - delta.y());
}

QRectF overlayBox(const QRectF& n, double w, double h)
{
    return QRectF(n.x() * w, n.y() * h, n.width() * w, n.height() * h);
}

QRectF normalizedFromOverlay(const QRectF& r, double w, double h)
{
    return QRectF(r.x() / w, r.y() / h, r.width() / w, r.height() / h);
}

QRectF drawnRegion(QPointF start, QPointF end, double w, double h)
{
    if (!(w > 0) || !(h > 0))
        return QRectF();
    // Sorting the coordinates gives a band of non-negative size for any drag direction: (80, 60)
    // to (20, 10) becomes 60 × 50 at (20, 10).
    const QRectF band(QPointF(std::min(start.x(), end.x()), std::min(start.y(), end.y())),
                      QPointF(std::max(start.x(), end.x()), std::max(start.y(), end.y())));
    return clampToUnitSquare(normalizedFromOverlay(band, w, h));
}

QRectF movedRegion(const QRectF& s, QPointF t, double w, double h)
{
    // The upper limit depends on the region's size: at width 0.3 the left edge stays within
    // 0...0.7, so pushing against the image's edge stops the region instead of shrinking it. w and
    // h must not be zero.
    const double x = std::min(std::max(s.x() + t.x() / w, 0.0), 1 - s.width());
    const double y = std::min(std::max(s.y() + t.y() / h, 0.0), 1 - s.height());
    return QRectF(x, y, s.width(), s.height());
}

QRectF resizedRegion(const QRectF& s, int corner, QPointF t, double w, double h)
{
    const double dx = t.x() / w;
    const double dy = t.y() / h;
    double minX = s.left(), maxX = s.right(), minY = s.top(), maxY = s.bottom();
    // Odd corners are on the right, and 2 and 3 are at the bottom. The minimum side is measured
    // from the opposite, fixed edge, so a drag past that edge cannot flip the region: with the
    // left edge at 0.2, the right one stops at 0.21.
    if (corner % 2 == 1)
        maxX = std::max(std::min(s.right() + dx, 1.0), s.left() + minRegionSide);
    else
        minX = std::min(std::max(s.left() + dx, 0.0), s.right() - minRegionSide);
    if (corner >= 2)
        maxY = std::max(std::min(s.bottom() + dy, 1.0), s.top() + minRegionSide);
    else
        minY = std::min(std::max(s.top() + dy, 0.0), s.bottom() - minRegionSide);
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QPointF handleCenter(const QRectF& box, int corner)
{
    return QPointF(corner % 2 == 1 ? box.right() : box.left(), corner >= 2 ? box.bottom() : box.top());
}

QRectF handleHitRect(const QRectF& box, int corner)
{
    const QPointF c = handleCenter(box, corner);
    return QRectF(c.x() - handleHitSide / 2, c.y() - handleHitSide / 2, handleHitSide, handleHitSide);
}

QPointF actionBarCenter(const QRectF& b, double w, double h)
{
    const double x = std::min(std::max(b.center().x(), barEdgeInset), w - barEdgeInset);
    // The bar's centre normally sits 18 above the box. A box starting less than 36 from the
    // image's top gets it 24 below instead, but no lower than h - 18: bottom 90 and h 100 give
    // min(114, 82) = 82.
    const double y = b.top() < 36 ? std::min(b.bottom() + 24, h - 18) : std::max(b.top() - 18, 18.0);
    return QPointF(x, y);
}

ActionBarLayout layoutActionBar(QSizeF label, QSizeF toggle, QSizeF trash)
{
    const double contentHeight = std::max({label.height(), toggle.height(), trash.height(), barSeparatorHeight});
    const double height = contentHeight + 2 * barPaddingV;
    const double mid = height / 2;
    auto item = [mid](double x, QSizeF size) {
        return QRectF(x, mid - size.height() / 2, size.width(), size.height());
    };
    ActionBarLayout l;
    // x runs from left to right and ends as the total width. Widths 30, 40 and 16 put the label at
    // 10, the separators at 47 and 102, the toggle at 55 and the trash at 110, for a frame 136
    // wide.
    double x = barPaddingH;
    l.label = item(x, label);
    x += label.width() + barSpacing;
    l.firstSeparator = item(x, QSizeF(1, barSeparatorHeight));
    x += 1 + barSpacing;
    l.toggle = item(x, toggle);
    x += toggle.width() + barSpacing;
    l.secondSeparator = item(x, QSizeF(1, barSeparatorHeight));
    x += 1 + barSpacing;
    l.trash = item(x, trash);
    x += trash.width() + barPaddingH;
    l.frame = QRectF(0, 0, x, height);
    return l;
}

ActionBarLayout placedActionBar(const ActionBarLayout& layout, QPointF center)
{
    // The shift is taken from the frame's present centre, so a layout that was already placed can
    // be placed again.
    const QPointF origin = center - layout.frame.center();
    ActionBarLayout l = layout;
    for (QRectF* r : {&l.frame, &l.label, &l.firstSeparator, &l.toggle, &l.secondSeparator, &l.trash})
        r->translate(origin);
    return l;
}

QString regionLabel(const RedactionRegion& region)
{
    return region.source.isManual() ? QStringLiteral("手动") : title(region.source.category);
}

QString toggleTitle(const RedactionRegion& region)
{
    return region.isEnabled ? QStringLiteral("已打码") : QStringLiteral("已放行");
}

Hit hitTest(const std::vector<RedactionRegion>& regions, const std::optional<QUuid>& selected, bool showBoxes,
            double w, double h, QPointF q, const ActionBarLayout& barLayout)
{
    if (showBoxes) {
        // The bar and handles are tested only when the loop reaches the selected region, so a
        // later region's box lying over them takes the press first.
        for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
            const QRectF box = overlayBox(it->normalizedRect, w, h);
            if (selected && *selected == it->id) {
                const ActionBarLayout bar = placedActionBar(barLayout, actionBarCenter(box, w, h));
                const QRectF& barRect = bar.frame;
                // The buttons must be tested before the bar's body, which contains them and would
                // otherwise take their presses.
                if (inside(buttonHitRect(bar.toggle, barRect), q))
                    return {HitKind::barToggle, it->id, -1};
                if (inside(buttonHitRect(bar.trash, barRect), q))
                    return {HitKind::barTrash, it->id, -1};
                if (inside(barRect, q))
                    return {HitKind::barBody, it->id, -1};
                // Handle areas overlap on a box narrower or lower than 18 points. Counting down
                // lets the bottom-right corner win there.
                for (int corner = 3; corner >= 0; --corner)
                    if (inside(handleHitRect(box, corner), q))
                        return {HitKind::handle, it->id, corner};
            }
            if (inside(box, q))
                return {HitKind::box, it->id, -1};
        }
    }
    if (q.x() >= 0 && q.x() <= w && q.y() >= 0 && q.y() <= h)
        return {HitKind::surface, QUuid(), -1};
    return {};
}

DropPlan planDrop(const QList<QUrl>& urls, const QStringList& formats, bool hasImage)
{
    // Only the first URL is looked at: if it is remote, a local file later in the list is ignored
    // and the image formats are tried.
    if (!urls.isEmpty() && urls.first().isLocalFile())
        return {DropPlan::Kind::file, urls.first().toLocalFile(), {}};
    for (const QString& format : formats)
        if (format.startsWith(QLatin1String("image/")))
            return {DropPlan::Kind::data, {}, format};
    if (hasImage)
        return {DropPlan::Kind::bitmap, {}, {}};
    return {};
}

} // namespace pardella::canvas
