/*
 * Turns a text detector's probability map into line quads, and a recogniser's class for each time
 * step into a line of text with a box for each character. For detection, windowsCovering cuts the
 * image into windows, quadsFromProbability finds lines in a map, faintText and smallTextWindows
 * choose where to look again, and mergeQuads and readingOrder join and sort the results. For
 * reading, decodeCtc yields characters with centres only, placeCells gives them cells,
 * restoreSpaces and composeLine rely on those cells, and the functions in between correct
 * characters against the ink of the columns. Results pass through arguments and return values
 * alone.
 */
#include "TextGeometry.h"

#include "RangePlacement.h"

#include <QTextBoundaryFinder>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace pardella::neural {

namespace {

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// An empty string is not a space, so a character with empty text counts as a glyph in the loops
// below. Other Unicode white space, such as the full-width space, does count as a space.
bool isSpace(const QString& s) { return !s.isEmpty() && s.trimmed().isEmpty(); }

// Full-width digits fail this test, so the rules for numbers further down apply to 0 to 9 alone.
bool isAsciiDigit(const QString& s) { return s.size() == 1 && s.front() >= QLatin1Char('0') && s.front() <= QLatin1Char('9'); }

// Corners of a rotated rectangle as the image shows them: top-left, top-right, bottom-right,
// bottom-left (the two leftmost points, upper first, then the two rightmost).
Quad orderedCorners(const cv::RotatedRect& r)
{
    cv::Point2f pts[4];
    r.points(pts);
    std::sort(pts, pts + 4, [](const cv::Point2f& a, const cv::Point2f& b) { return a.x < b.x; });
    // The upper and the lower corner are picked by the same comparison, so on equal heights they
    // are still two different points of the pair.
    const cv::Point2f& tl = pts[0].y <= pts[1].y ? pts[0] : pts[1];
    const cv::Point2f& bl = pts[0].y <= pts[1].y ? pts[1] : pts[0];
    const cv::Point2f& tr = pts[2].y <= pts[3].y ? pts[2] : pts[3];
    const cv::Point2f& br = pts[2].y <= pts[3].y ? pts[3] : pts[2];
    return Quad{{QPointF(tl.x, tl.y), QPointF(tr.x, tr.y), QPointF(br.x, br.y), QPointF(bl.x, bl.y)}};
}

} // namespace

// Length and height follow the order of the corners, not their size: length runs along p[0] to
// p[1], the reading direction. After turned(1) the two change places, and a vertical line may well
// be higher than it is long.
double Quad::length() const { return std::max(distance(p[0], p[1]), distance(p[3], p[2])); }
double Quad::height() const { return std::max(distance(p[0], p[3]), distance(p[1], p[2])); }

QRectF Quad::bounds() const
{
    double l = p[0].x(), r = l, t = p[0].y(), b = t;
    for (const QPointF& q : p) {
        l = std::min(l, q.x());
        r = std::max(r, q.x());
        t = std::min(t, q.y());
        b = std::max(b, q.y());
    }
    return QRectF(QPointF(l, t), QPointF(r, b));
}

QPointF Quad::centre() const { return (p[0] + p[1] + p[2] + p[3]) / 4.0; }

// Only the numbering of the corners changes, the outline stays where it is: turned(1) makes p[1]
// the first corner. Negative turns work too, since the remainder is brought into 0 to 3 before
// use: -1 gives (-1 + 4) % 4 = 3.
Quad Quad::turned(int quarterTurns) const
{
    const int k = ((quarterTurns % 4) + 4) % 4;
    Quad q;
    for (int i = 0; i < 4; ++i)
        q.p[size_t(i)] = p[size_t((i + k) % 4)];
    return q;
}

// The factor from image pixels to detector pixels. It is at most 1, so an image is never enlarged,
// and an image without area gets 1.0 before anything is divided by its sides.
double baseScale(QSize image)
{
    const int longer = std::max(image.width(), image.height());
    const int shorter = std::min(image.width(), image.height());
    if (shorter <= 0)
        return 1.0;
    double s = std::min(1.0, double(detectorSide) / longer);
    // A long narrow strip would lose its text if its longer side set the scale, so here the
    // shorter side does: 1200 pixels give 960 / 1200 = 0.8, and 960 or fewer give 1.0. The strip
    // then stays longer than one window, which windowsCovering cuts up.
    if (shorter * s < 480 && longer > 2.5 * shorter)
        s = std::min(1.0, 960.0 / shorter);
    return s;
}

// The windows are returned in image pixels, row by row, each with the same scale. The scale must
// be above zero, as the window sides are divided by it.
std::vector<DetectorWindow> windowsCovering(const QRect& area, double scale, int side)
{
    // Window sides in detector pixels: at most `side`, and a window no larger than
    // maxWindowArea (the runtime's memory grows with it), cut along its longer side.
    double winX = std::min<double>(side, area.width() * scale);
    double winY = std::min<double>(side, area.height() * scale);
    if (winX * winY > maxWindowArea) {
        // Only the longer side shrinks, to what the other leaves of the area. Keeping at least two
        // overlaps here leaves the window wider than its overlap, which the division that counts
        // the windows in `starts` needs.
        if (winX >= winY)
            winX = std::max(2.0 * detectorOverlap, maxWindowArea / winY);
        else
            winY = std::max(2.0 * detectorOverlap, maxWindowArea / winX);
    }
    auto starts = [&](int from, int length, double windowDetector) {
        const double window = windowDetector / scale;
        const double overlap = detectorOverlap / scale;
        std::vector<std::pair<int, int>> out; // start, length in image pixels
        // The half pixel absorbs rounding from dividing by the scale, so that a side that just
        // fits one window is not split into two nearly equal ones.
        if (length <= window + 0.5) {
            out.emplace_back(from, length);
            return out;
        }
        // Each window after the first adds its length less the overlap. For a length of 1000, a
        // window of 400 and an overlap of 100, n = ceil(900 / 300) = 3 and the step is 600 / 2 =
        // 300, so windows start at 0, 300 and 600. Spreading the starts evenly makes the last
        // window end at the area's edge instead of beyond it.
        const int n = int(std::ceil((length - overlap) / (window - overlap)));
        const int w = int(std::floor(window));
        const double step = double(length - w) / std::max(1, n - 1);
        for (int i = 0; i < n; ++i)
            out.emplace_back(from + int(std::lround(i * step)), w);
        return out;
    };
    std::vector<DetectorWindow> out;
    for (const auto& [y, h] : starts(area.y(), area.height(), winY))
        for (const auto& [x, w] : starts(area.x(), area.width(), winX))
            out.push_back({QRect(x, y, w, h), scale});
    return out;
}

namespace {

// Shapes above `threshold` inside `area` of the map, each turned into a line when its mean
// probability is high enough; a shape that is too faint as a whole (a short word joined to
// stray marks around it) is tried again at a higher threshold, band by band of rows when it
// is taller than wide, keeping a core of mean probability 0.5.
void collectQuads(const cv::Mat& prob, const cv::Rect& area, float threshold, std::vector<DetectedQuad>& out)
{
    // This is a view into the map and not a copy. The contours are shifted by the area's origin
    // below, so every later step works in coordinates of the whole map, also in the nested call.
    const cv::Mat part = prob(area);
    cv::Mat bitmap = part > threshold;
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(bitmap, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE, cv::Point(area.x, area.y));
    // Bounds the work on a noisy map. The limit holds for each call, so a nested call counts its
    // own shapes from zero.
    constexpr size_t maxCandidates = 1000;
    for (size_t c = 0; c < contours.size() && c < maxCandidates; ++c) {
        const cv::RotatedRect r = cv::minAreaRect(contours[c]);
        if (std::min(r.size.width, r.size.height) < 3)
            continue;
        // Mean probability inside the rectangle.
        cv::Point2f pts[4];
        r.points(pts);
        std::vector<cv::Point> poly;
        for (const auto& p : pts)
            poly.emplace_back(int(std::lround(p.x)), int(std::lround(p.y)));
        // The corners of a tilted rectangle can lie outside the map although the shape itself does
        // not. Without clipping, taking the part prob(box) would throw.
        const cv::Rect box = cv::boundingRect(poly) & cv::Rect(0, 0, prob.cols, prob.rows);
        if (box.empty())
            continue;
        // The rectangle may be tilted, so the mean is taken through a filled mask and not over the
        // upright box, whose empty corners would lower the score.
        cv::Mat mask = cv::Mat::zeros(box.size(), CV_8U);
        std::vector<cv::Point> shifted;
        for (const auto& p : poly)
            shifted.emplace_back(p.x - box.x, p.y - box.y);
        cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{shifted}, cv::Scalar(1));
        const double score = cv::mean(prob(box), mask)[0];
        // The second look takes a core that is fairly sure, though fainter than a whole line.
        if (score < (threshold < 0.5f ? 0.6 : 0.5)) {
            if (threshold < 0.5f) {
                const cv::Rect around = cv::boundingRect(contours[c]) & cv::Rect(0, 0, prob.cols, prob.rows);
                if (around.height > around.width) {
                    // Taller than wide: a word joined to marks above or below it. Each band of
                    // rows well covered is looked at on its own.
                    const cv::Mat covered = prob(around) > threshold;
                    std::vector<int> rows(size_t(around.height));
                    int most = 0;
                    for (int y = 0; y < around.height; ++y)
                        most = std::max(most, rows[size_t(y)] = cv::countNonZero(covered.row(y)));
                    for (int y = 0; y < around.height;) {
                        // A row belongs to a band when it has at least half the covered pixels of
                        // the fullest row. With 60 in the fullest row, a row of 30 stays and a row
                        // of 29 ends the band, which separates a word from a thin mark joined to
                        // it from above or below.
                        if (rows[size_t(y)] < 0.5 * most) {
                            ++y;
                            continue;
                        }
                        int end = y;
                        while (end + 1 < around.height && rows[size_t(end + 1)] >= 0.5 * most)
                            ++end;
                        collectQuads(prob, cv::Rect(around.x, around.y + y, around.width, end - y + 1), 0.6f, out);
                        y = end + 1;
                    }
                } else {
                    collectQuads(prob, around, 0.6f, out);
                }
            }
            continue;
        }
        const double w = r.size.width, h = r.size.height;
        // The shape found is smaller than the text it stands for, so each side moves outwards by
        // 1.5 times the area over the perimeter. A shape of 100 by 20 gives 100 * 20 * 1.5 / 240 =
        // 12.5, hence a line of 125 by 45. The growth depends mostly on the thinner side, so long
        // lines do not swell at their ends.
        const double grow = w * h * 1.5 / (2 * (w + h));
        const cv::RotatedRect grown(r.center, cv::Size2f(float(w + 2 * grow), float(h + 2 * grow)), r.angle);
        if (std::min(grown.size.width, grown.size.height) < 5)
            continue;
        out.push_back({orderedCorners(grown), float(score), 0});
    }
}

} // namespace

// The map holds one row after another, and the quads come back in map pixels. A map with fewer
// values than width times height yields no lines instead of a read past its end; surplus values
// are ignored.
std::vector<DetectedQuad> quadsFromProbability(const std::vector<float>& probability, int width, int height)
{
    std::vector<DetectedQuad> out;
    if (width <= 0 || height <= 0 || probability.size() < size_t(width) * size_t(height))
        return out;
    // The matrix uses the vector's memory without copying it. The const_cast only satisfies the
    // constructor, and the values must not be written through it.
    const cv::Mat prob(height, width, CV_32F, const_cast<float*>(probability.data()));
    collectQuads(prob, cv::Rect(0, 0, width, height), 0.3f, out);
    return out;
}

// Finds marks too weak for quadsFromProbability, by a threshold of 0.15 instead of 0.3, and drops
// those that touch the bounds of a line already found. The found lines must be in pixels of this
// same map, or the comparison means nothing.
std::vector<QRect> faintText(const std::vector<float>& probability, int width, int height,
                             const std::vector<DetectedQuad>& found)
{
    std::vector<QRect> out;
    if (width <= 0 || height <= 0 || probability.size() < size_t(width) * size_t(height))
        return out;
    const cv::Mat prob(height, width, CV_32F, const_cast<float*>(probability.data()));
    const cv::Mat bitmap = prob > 0.15f;
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(bitmap, labels, stats, centroids, 8, CV_32S);
    std::vector<QRectF> lines;
    for (const DetectedQuad& q : found)
        lines.push_back(q.quad.bounds());
    // Label 0 is the background, so the components start at 1.
    for (int i = 1; i < n; ++i) {
        const QRect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                        stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        if (stats.at<int>(i, cv::CC_STAT_AREA) < 6)
            continue;
        if (std::any_of(lines.begin(), lines.end(), [&](const QRectF& l) { return l.intersects(QRectF(box)); }))
            continue;
        out.push_back(box);
    }
    return out;
}

// Plans a second detection at a larger scale around text that was small or faint at the first.
// Lines and faint boxes must both be in image pixels here. Nothing is planned when the first scale
// was already close to full size, since enlarging could gain nothing.
std::vector<DetectorWindow> smallTextWindows(QSize image, double baseScale, const std::vector<DetectedQuad>& lines,
                                             const std::vector<QRectF>& faint)
{
    std::vector<DetectorWindow> out;
    if (baseScale >= 0.99 || image.isEmpty())
        return out;
    struct Evidence {
        QRectF box;
        double height; // image pixels
    };
    std::vector<Evidence> evidence;
    std::vector<double> heights;
    for (const DetectedQuad& q : lines) {
        const double h = q.quad.height();
        if (h * baseScale < smallLineHeight) {
            evidence.push_back({q.quad.bounds(), h});
            heights.push_back(h);
        }
    }
    // A faint mark tells little about its text height, so the shorter side of its box serves, but
    // at least 4 detector pixels: at a base scale of 0.25 that is 16 image pixels. These guesses
    // widen the areas but stay out of `heights`, which sets the scale.
    for (const QRectF& f : faint)
        evidence.push_back({f, std::max(4.0 / baseScale, std::min(f.width(), f.height()))});
    if (evidence.empty())
        return out;
    double scale = 3 * baseScale;
    if (!heights.empty()) {
        std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
        // Aims at a median line height of 24 detector pixels: a median of 40 image pixels gives 24
        // / 40 = 0.6. The median keeps a single odd line from setting the scale for all areas.
        scale = 24.0 / std::max(1.0, heights[heights.size() / 2]);
    }
    scale = std::clamp(scale, 1.5 * baseScale, 1.0);
    // Areas: the evidence grown by two of its heights, overlapping ones joined.
    const QRectF all(QPointF(0, 0), QSizeF(image));
    std::vector<QRectF> areas;
    for (const Evidence& e : evidence)
        areas.push_back(e.box.adjusted(-2 * e.height, -2 * e.height, 2 * e.height, 2 * e.height).intersected(all));
    // Each join starts the search afresh, because the united rectangle can reach areas that were
    // compared before. The loop ends when a whole pass finds no overlap, and every join removes
    // one area, so it does end.
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < areas.size() && !joined; ++i)
            for (size_t j = i + 1; j < areas.size() && !joined; ++j)
                if (areas[i].intersects(areas[j])) {
                    areas[i] = areas[i].united(areas[j]);
                    areas.erase(areas.begin() + long(j));
                    joined = true;
                }
    }
    // Lowers the scale by 15 percent at a time until the windows are few enough, which works
    // because a window then covers more of the image. At the floor of 1.5 times the base scale the
    // windows are returned even if they still exceed the limit.
    for (;;) {
        out.clear();
        for (const QRectF& a : areas) {
            const auto w = windowsCovering(a.toAlignedRect().intersected(QRect(QPoint(0, 0), image)), scale, tileSide);
            out.insert(out.end(), w.begin(), w.end());
        }
        if (out.size() <= size_t(maxSmallTextWindows) || scale <= 1.5 * baseScale + 1e-9)
            break;
        scale = std::max(1.5 * baseScale, scale * 0.85);
    }
    return out;
}

// Joins the pieces that overlapping windows made of the same line. Quads with the same window
// number are not compared, so the caller must have numbered them and brought them all to one
// coordinate system. Joining is transitive: two quads of one window can still end up together
// through a third from another.
std::vector<DetectedQuad> mergeQuads(std::vector<DetectedQuad> quads)
{
    const size_t n = quads.size();
    std::vector<size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    // Finds the representative of a group and points every member passed on the way straight at
    // it, which keeps later searches short.
    std::function<size_t(size_t)> root = [&](size_t i) { return parent[i] == i ? i : parent[i] = root(parent[i]); };
    std::vector<QRectF> bounds(n);
    for (size_t i = 0; i < n; ++i)
        bounds[i] = quads[i].quad.bounds();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            if (quads[i].window == quads[j].window)
                continue;
            const QRectF& a = bounds[i];
            const QRectF& b = bounds[j];
            const QRectF both = a.intersected(b);
            if (both.isEmpty())
                continue;
            const double ha = quads[i].quad.height(), hb = quads[j].quad.height();
            // Heights more than 1.6 times apart mean different text, such as a heading beside
            // small print, even where the boxes overlap.
            if (std::max(ha, hb) > 1.6 * std::min(ha, hb))
                continue;
            const double smaller = std::min(a.width() * a.height(), b.width() * b.height());
            const double rows = both.height() / std::min(a.height(), b.height());
            // Both the area and the rows must agree, or lines one above the other that touch
            // slightly would be joined. Boxes of 200 by 20 and 100 by 20 that share 40 by 16 pass:
            // 640 is at least 0.3 * 2000 = 600, and 16 / 20 = 0.8 is at least 0.6.
            if (both.width() * both.height() >= 0.3 * smaller && rows >= 0.6)
                parent[root(i)] = root(j);
        }
    }
    std::vector<DetectedQuad> out;
    std::vector<std::vector<size_t>> groups(n);
    for (size_t i = 0; i < n; ++i)
        groups[root(i)].push_back(i);
    for (size_t g = 0; g < n; ++g) {
        if (groups[g].empty())
            continue;
        if (groups[g].size() == 1) {
            out.push_back(quads[groups[g].front()]);
            continue;
        }
        std::vector<cv::Point2f> pts;
        DetectedQuad merged = quads[groups[g].front()];
        for (size_t i : groups[g]) {
            for (const QPointF& p : quads[i].quad.p)
                pts.emplace_back(float(p.x()), float(p.y()));
            merged.score = std::max(merged.score, quads[i].score);
        }
        // The joined line keeps the reading direction of its parts (a page read turned has
        // its corners in the turned order).
        const Quad joined = orderedCorners(cv::minAreaRect(pts));
        const QPointF along = merged.quad.p[1] - merged.quad.p[0];
        int best = 0;
        double bestDot = -1e300;
        for (int k = 0; k < 4; ++k) {
            const Quad q = joined.turned(k);
            const QPointF d = q.p[1] - q.p[0];
            // The product is divided by the side's own length, so the four sides compete by
            // direction alone. Otherwise the long side could win over the short one even where the
            // parts read along the short side.
            const double dot = (d.x() * along.x() + d.y() * along.y()) / std::max(1e-9, std::hypot(d.x(), d.y()));
            if (dot > bestDot) {
                bestDot = dot;
                best = k;
            }
        }
        merged.quad = joined.turned(best);
        out.push_back(merged);
    }
    return out;
}

// Returns each index of `quads` exactly once, so the caller can use it to reorder lists kept
// beside the quads. The lines are turned level by the page's common angle, grouped into rows from
// top to bottom, and each row is sorted from left to right.
std::vector<size_t> readingOrder(const std::vector<Quad>& quads)
{
    const size_t n = quads.size();
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    if (n < 2)
        return order;
    // The page's common direction of reading, from the lines that are clearly lines.
    std::vector<double> angles;
    for (const Quad& q : quads)
        if (q.length() > 2 * q.height())
            angles.push_back(std::atan2(q.p[1].y() - q.p[0].y(), q.p[1].x() - q.p[0].x()));
    // With no line clearly longer than it is high, the short ones have to vote, so that the median
    // below always has at least one angle.
    if (angles.empty())
        for (const Quad& q : quads)
            angles.push_back(std::atan2(q.p[1].y() - q.p[0].y(), q.p[1].x() - q.p[0].x()));
    std::nth_element(angles.begin(), angles.begin() + angles.size() / 2, angles.end());
    const double a = angles[angles.size() / 2];
    const double c = std::cos(a), s = std::sin(a);
    struct Span {
        double top, bottom, left;
    };
    std::vector<Span> span(n);
    for (size_t i = 0; i < n; ++i) {
        Span sp{1e300, -1e300, 1e300};
        for (const QPointF& p : quads[i].p) {
            // Turns the point back by the common angle: x then runs along the text and y across
            // it. For text reading straight down, with an angle of 90 degrees, x becomes the old y
            // and y becomes the negative old x.
            const double x = p.x() * c + p.y() * s;
            const double y = -p.x() * s + p.y() * c;
            sp.top = std::min(sp.top, y);
            sp.bottom = std::max(sp.bottom, y);
            sp.left = std::min(sp.left, x);
        }
        span[i] = sp;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return span[x].top < span[y].top; });
    struct Row {
        // The extent stays that of the first line and does not grow as others join. A growing row
        // on a slightly tilted page could swallow the row below it step by step.
        double top, bottom; // of its first line
        std::vector<size_t> lines;
    };
    std::vector<Row> rows;
    for (size_t i : order) {
        const Span& sp = span[i];
        const double h = sp.bottom - sp.top;
        Row* best = nullptr;
        double bestOverlap = 0;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            // The rows are ordered by their tops but not by their bottoms, so a row that ends too
            // early does not mean that the remaining ones do. The search must go on rather than
            // stop here.
            if (it->bottom < sp.top)
                continue;
            const double overlap = std::min(it->bottom, sp.bottom) - std::max(it->top, sp.top);
            // Half of the lower of the two heights has to be shared. A row from 100 to 120 and a
            // line from 108 to 130 share 12 and need 10, so the line joins. A flat line with no
            // overlap above zero starts its own row.
            const double need = 0.5 * std::min(h, it->bottom - it->top);
            if (overlap >= need && overlap > bestOverlap) {
                bestOverlap = overlap;
                best = &*it;
            }
        }
        // The pointer `best` is used before anything is added to `rows`. A row is only pushed when
        // no match was found, so the vector cannot move while the pointer is in use.
        if (best)
            best->lines.push_back(i);
        else
            rows.push_back({sp.top, sp.bottom, {i}});
    }
    std::vector<size_t> out;
    for (Row& r : rows) {
        std::stable_sort(r.lines.begin(), r.lines.end(), [&](size_t x, size_t y) { return span[x].left < span[y].left; });
        out.insert(out.end(), r.lines.begin(), r.lines.end());
    }
    return out;
}

// Collapses the best class of every time step into characters. Class 0 is the blank, and repeats
// of a class count once unless something else stands between them: the classes 5 5 0 5 give two
// characters. A class outside the table yields no character but separates repeats just as the
// blank does, and a missing probability counts as 0.
std::vector<CropCharacter> decodeCtc(const std::vector<int>& classes, const std::vector<float>& probabilities,
                                     const std::vector<QString>& classText, double stepWidth)
{
    std::vector<CropCharacter> out;
    int previous = 0;
    for (size_t t = 0; t < classes.size(); ++t) {
        const int c = classes[t];
        const float p = t < probabilities.size() ? probabilities[t] : 0.f;
        if (c > 0 && c < int(classText.size())) {
            if (c != previous) {
                // The centre is the middle of the time step in crop pixels: step 3 with a width of
                // 8 gives 28. The cell edges stay 0 until placeCells sets them.
                out.push_back({classText[size_t(c)], (t + 0.5) * stepWidth, p, 0, 0});
            } else if (p > out.back().probability) {
                // The character moves to its most probable step, since that is the best hint of
                // where it stands. The list cannot be empty here: a repeat of a valid class means
                // that its first step was added.
                out.back().centre = (t + 0.5) * stepWidth;
                out.back().probability = p;
            }
        }
        previous = c;
    }
    return out;
}

// Proposes places where a short piece of text may stand just below a line, near its start, where
// no other line was found. strandedText can then judge the pixels of such a band.
std::vector<BandBelowLine> bandsBelowLines(QSize image, const std::vector<DetectedQuad>& lines)
{
    std::vector<BandBelowLine> out;
    const QRect all(QPoint(0, 0), image);
    for (const DetectedQuad& q : lines) {
        const QRectF b = q.quad.bounds();
        const double h = q.quad.height();
        // Upright lines only: along the text is x, and the box no taller than a tilt of a
        // few degrees makes it.
        if (h < 8 || q.quad.length() < h || b.height() > 1.3 * h || q.quad.p[1].x() < q.quad.p[0].x())
            continue;
        const QRect band = QRectF(b.left() - 0.3 * h, b.bottom(), 3.3 * h, 1.4 * h).toAlignedRect().intersected(all);
        // A band cut off by the lower edge of the image is dropped, since strandedText needs clear
        // rows below the text. A band may lose some width at the side, as long as one line height
        // is left.
        if (band.height() < 1.4 * h - 1 || band.width() < h)
            continue;
        const bool taken = std::any_of(lines.begin(), lines.end(), [&](const DetectedQuad& o) {
            // The line itself is left out by address, not by value, so a second line with the same
            // box still blocks the band.
            return &o != &q && o.quad.bounds().intersects(QRectF(band));
        });
        if (!taken)
            out.push_back({band, h});
    }
    return out;
}

namespace {

// How many pixels of a gray image have each level.
struct GrayLevels {
    long count[256] = {};
    long total = 0;

    GrayLevels(const uchar* gray, int width, int height, qsizetype bytesPerLine) : total(long(width) * height)
    {
        // Rows are reached by their byte distance, which may be greater than the width because
        // image rows can be padded.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ++count[gray[y * bytesPerLine + x]];
    }

    // The lowest level below which (itself included) more than the fraction f of the pixels lie.
    int percentile(double f) const
    {
        long sum = 0;
        // With ten pixels and f = 0.5 the sum has to exceed 5, so the level of the sixth darkest
        // pixel is returned. The 255 below the loop is reached when the sum never exceeds the
        // share, as with no pixels at all.
        for (int v = 0; v < 256; ++v)
            if ((sum += count[v]) > f * total)
                return v;
        return 255;
    }
};

} // namespace

// Returns the box around the strokes in a gray band, in pixels of the band, or nothing when they
// do not look like one whole line of text.
std::optional<QRect> strandedText(const uchar* gray, int width, int height, qsizetype bytesPerLine, double lineHeight)
{
    if (width <= 2 || height <= 2 || lineHeight <= 0)
        return std::nullopt;
    // More than half of a band with a little text is background, so the median level is the
    // background's. Ink is then whatever differs from it by more than 60 levels in either
    // direction, which also covers light text on a dark ground.
    const int background = GrayLevels(gray, width, height, bytesPerLine).percentile(0.5);
    cv::Mat ink(height, width, CV_8U);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ink.at<uchar>(y, x) = std::abs(int(gray[y * bytesPerLine + x]) - background) > 60 ? 255 : 0;
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
    QRect text;
    for (int i = 1; i < n; ++i) {
        const QRect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                        stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        if (box.height() >= 0.25 * lineHeight) // strokes, not specks of noise
            text |= box;
    }
    // Ink on the first or last row probably belongs to something that goes on outside the band,
    // such as the line above. QRect::bottom() is the last row inside the box, hence the comparison
    // with height - 1.
    if (text.isEmpty() || text.top() <= 0 || text.bottom() >= height - 1)
        return std::nullopt;
    // For a line height of 20 the strokes together must be 8 to 24 pixels high: less is a rule or
    // a dot, more is a picture or several lines.
    if (text.height() < 0.4 * lineHeight || text.height() > 1.2 * lineHeight)
        return std::nullopt;
    return text;
}

// Counts the ink pixels of each column of a line crop. The result has one entry per column even
// when nothing was found, so the functions below can use a crop position as its index, and a count
// of 0 marks a gap between glyphs.
std::vector<int> columnInk(const uchar* gray, int width, int height, qsizetype bytesPerLine)
{
    std::vector<int> ink(size_t(std::max(0, width)), 0);
    if (width <= 0 || height <= 0)
        return ink;
    const GrayLevels levels(gray, width, height, bytesPerLine);
    const int background = levels.percentile(0.5);
    // The outermost percent at either end is ignored, so a few stray pixels do not count as
    // contrast. The greater side wins, which makes the measure work for dark and for light text.
    const int contrast = std::max(background - levels.percentile(0.01), levels.percentile(0.99) - background);
    if (contrast < 24)
        return ink;
    // The threshold follows the crop's contrast, so faint print still counts as ink: a contrast of
    // 150 gives 52. The floor of 16 keeps noise out of weak crops, where 35 percent of 24 would
    // only be 8.
    const int threshold = std::max(16, int(0.35 * contrast));
    // The outer 5 percent of the rows are left out, because a frame or a rule along the edge would
    // put ink in every column and hide all gaps. For a height of 40, rows 2 to 37 are counted.
    const int top = int(std::lround(0.05 * height)), bottom = int(std::lround(0.95 * height));
    for (int y = top; y < bottom; ++y) {
        const uchar* row = gray + y * bytesPerLine;
        for (int x = 0; x < width; ++x)
            ink[size_t(x)] += std::abs(int(row[x]) - background) > threshold;
    }
    return ink;
}

namespace {

// The longest blank run of columns in [from, to]: its start and length (start -1: none).
std::pair<int, int> longestBlank(const std::vector<int>& ink, double from, double to)
{
    // Both ends are brought inside the ink list, so callers may pass centres near or beyond the
    // crop's edge. With an empty list the range is empty and the answer stays at start -1 and
    // length 0.
    const int a = std::max(0, int(std::ceil(from)));
    const int b = std::min(int(ink.size()) - 1, int(std::floor(to)));
    std::pair<int, int> best{-1, 0};
    for (int x = a; x <= b;) {
        if (ink[size_t(x)] != 0) {
            ++x;
            continue;
        }
        int end = x;
        while (end + 1 <= b && ink[size_t(end + 1)] == 0)
            ++end;
        // Of equally long runs the leftmost one wins. The ink 3 0 0 5 0 over its whole width gives
        // start 1 and length 2.
        if (end - x + 1 > best.second)
            best = {x, end - x + 1};
        x = end + 1;
    }
    return best;
}

} // namespace

// Gives each character its left and right edge from its centre and the gaps in the ink. The
// characters must be in the order of their centres. It has to run again after characters were
// added, as those arrive with both edges at 0.
void placeCells(std::vector<CropCharacter>& chars, const std::vector<int>& ink, double cropWidth)
{
    // Boundaries are placed between glyphs; a space then takes the gap between its
    // neighbours (its own time step says little about where the gap is).
    std::vector<CropCharacter*> glyphs;
    for (CropCharacter& c : chars)
        if (!isSpace(c.text))
            glyphs.push_back(&c);
    const size_t n = glyphs.size();
    if (n == 0) {
        for (CropCharacter& c : chars)
            c.left = c.right = 0;
        return;
    }
    std::vector<double> bound(n + 1);
    bound[0] = 0;
    bound[n] = cropWidth;
    for (size_t i = 1; i < n; ++i) {
        const double lo = glyphs[i - 1]->centre, hi = glyphs[i]->centre;
        const double mid = (lo + hi) / 2;
        double b = mid;
        // The search leaves out 15 percent of the distance at each centre, so that a hole inside a
        // glyph is not taken for the gap between two. Centres at 10 and 30 leave columns 13 to 27,
        // and a blank run from 18 to 20 puts the boundary at 21 + 18 halved, which is 19.5.
        const int from = int(std::ceil(lo + 0.15 * (hi - lo)));
        const int to = int(std::floor(hi - 0.15 * (hi - lo)));
        // Without ink values for the whole stretch the boundary stays at the midpoint. This covers
        // centres too close together and an empty ink list.
        if (to >= from && from >= 0 && to < int(ink.size())) {
            // Blank runs between the two centres: the one nearest the midpoint.
            double bestBlank = -1, bestDistance = 1e300;
            int least = from;
            for (int x = from; x <= to;) {
                if (ink[size_t(x)] < ink[size_t(least)] ||
                    (ink[size_t(x)] == ink[size_t(least)] && std::abs(x + 0.5 - mid) < std::abs(least + 0.5 - mid)))
                    least = x;
                if (ink[size_t(x)] == 0) {
                    int end = x;
                    while (end + 1 <= to && ink[size_t(end + 1)] == 0)
                        ++end;
                    const double centre = (x + end + 1) / 2.0;
                    if (std::abs(centre - mid) < bestDistance) {
                        bestDistance = std::abs(centre - mid);
                        bestBlank = centre;
                    }
                    x = end + 1;
                } else {
                    ++x;
                }
            }
            // Glyphs that touch leave no blank column, so the cut goes through the middle of the
            // column with the least ink, the one nearest the midpoint among equals.
            b = bestBlank >= 0 ? bestBlank : least + 0.5;
        }
        // Boundaries never run backwards, so no cell gets a negative width even when two centres
        // coincide.
        bound[i] = std::clamp(b, bound[i - 1], cropWidth);
    }
    for (size_t i = 0; i < n; ++i) {
        glyphs[i]->left = bound[i];
        glyphs[i]->right = std::max(bound[i], bound[i + 1]);
    }
    // Spaces: the widest blank run between the neighbours' centres.
    CropCharacter* previous = nullptr;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (!isSpace(chars[i].text)) {
            previous = &chars[i];
            continue;
        }
        CropCharacter* next = nullptr;
        for (size_t j = i + 1; j < chars.size() && !next; ++j)
            if (!isSpace(chars[j].text))
                next = &chars[j];
        CropCharacter& space = chars[i];
        if (!previous || !next) {
            // A space at either end of the line has only one neighbour and gets a cell of no width
            // at that neighbour's edge. Cells are measured between two glyphs only.
            space.left = space.right = previous ? previous->right : next ? next->left : 0;
            continue;
        }
        const auto [start, length] = longestBlank(ink, previous->centre, next->centre);
        if (length > 0) {
            space.left = start;
            space.right = start + length;
            // The neighbours give up the gap, so that cells do not overlap and a glyph's box ends
            // where its ink does.
            previous->right = space.left;
            next->left = space.right;
        } else {
            space.left = space.right = previous->right;
        }
    }
}

bool isLatinLetter(const QString& character)
{
    if (character.size() != 1)
        return false;
    const QChar c = character.front();
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Corrects the spaces of a line from its gaps, with the cells that placeCells has set. Wrong
// spaces go first, then the usual digit gap and the e-mail addresses are worked out on the cleaned
// list, and only then are spaces added. The two lists of values are indexed by crop column, not by
// time step.
void restoreSpaces(std::vector<CropCharacter>& chars, const std::vector<int>& ink, double cropHeight,
                   const std::vector<float>& spaceProbability)
{
    // Spaces the recogniser put between two wide characters go; their cell is shared.
    for (size_t i = 1; i + 1 < chars.size();) {
        if (isSpace(chars[i].text) && containsWideScalar(chars[i - 1].text) && containsWideScalar(chars[i + 1].text)) {
            const double mid = (chars[i].left + chars[i].right) / 2;
            chars[i - 1].right = mid;
            chars[i + 1].left = mid;
            // The index stays where it is after the removal, as the next character has moved into
            // this place. Two spaces in a row are not matched here, since each has the other as
            // its neighbour.
            chars.erase(chars.begin() + long(i));
        } else {
            ++i;
        }
    }
    auto blankRun = [&](const CropCharacter& a, const CropCharacter& b) { return longestBlank(ink, a.centre, b.centre); };
    // Digits are set on a fixed pitch, so a narrow digit such as 1 leaves a wide gap beside
    // its neighbour: between two digits a space needs a wider gap, and one well above the
    // line's usual gap between digits.
    std::vector<int> digitGaps;
    // Digits that touch have a gap of 0 and count as well, so the median describes the whole line
    // and not only its looser pairs.
    for (size_t i = 0; i + 1 < chars.size(); ++i)
        if (isAsciiDigit(chars[i].text) && isAsciiDigit(chars[i + 1].text))
            digitGaps.push_back(blankRun(chars[i], chars[i + 1]).second);
    double usualDigitGap = 0;
    if (!digitGaps.empty()) {
        std::nth_element(digitGaps.begin(), digitGaps.begin() + long(digitGaps.size() / 2), digitGaps.end());
        usualDigitGap = digitGaps[digitGaps.size() / 2];
    }
    // An e-mail address holds no space: none goes between its "@" and the last dot of its
    // domain, nor beside its punctuation (a glued "writeto" before the address, or "or call"
    // after it, still parts).
    std::vector<bool> keepJoined(chars.size(), false); // no space between i and i + 1
    for (size_t i = 0; i < chars.size();) {
        size_t end = i;
        while (end < chars.size() && !isSpace(chars[end].text))
            ++end;
        // The value `end` stands for not found in both. If no dot follows the sign, lastDot stays
        // at `end`, and everything from the sign to the end of the word is kept together.
        size_t at = end, lastDot = end;
        for (size_t k = i; k < end; ++k) {
            if (chars[k].text == QLatin1String("@"))
                at = k;
            if (at < end && chars[k].text == QLatin1String("."))
                lastDot = k;
        }
        if (at < end)
            for (size_t k = i; k + 1 < end; ++k) {
                static const QString punctuation = QStringLiteral(".@_-+%");
                if ((k >= at && k < lastDot) || punctuation.contains(chars[k].text) || punctuation.contains(chars[k + 1].text))
                    keepJoined[k] = true;
            }
        i = end + 1;
    }
    std::vector<CropCharacter> out;
    out.reserve(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        out.push_back(chars[i]);
        if (i + 1 == chars.size() || keepJoined[i])
            continue;
        CropCharacter& a = out.back();
        CropCharacter& b = chars[i + 1];
        if (isSpace(a.text) || isSpace(b.text) || containsWideScalar(a.text) || containsWideScalar(b.text))
            continue;
        // One letter in the pair is enough for the letter rule, so "A4" is judged like two
        // letters. Pairs with neither a letter nor two digits, such as two brackets, do not get a
        // space.
        const bool letter = isLatinLetter(a.text) || isLatinLetter(b.text);
        const bool digits = isAsciiDigit(a.text) && isAsciiDigit(b.text);
        if (!letter && !digits)
            continue;
        const auto [gapStart, gapLength] = blankRun(a, b);
        // Beside a letter: a gap of 0.22 line heights that the recogniser itself saw some
        // chance of a space in, or a wide one. Narrow letters of a fixed-pitch font leave
        // gaps as wide as a space of a proportional one, but the recogniser sees no space
        // there.
        float spaceChance = 0;
        // When there is no blank run the start is -1 and the length 0, so the loop does not run
        // and the list is not read at -1.
        for (int x = gapStart; x < gapStart + gapLength && x < int(spaceProbability.size()); ++x)
            spaceChance = std::max(spaceChance, spaceProbability[size_t(x)]);
        // For a crop 40 high, a gap of 10 columns counts only when the recogniser gave a space
        // there a chance of 0.03 or more, while a gap of 16 counts alone (0.38 * 40 = 15.2). With
        // no probabilities given, 0.22 line heights are enough.
        const bool letterSpaced =
            gapLength >= 0.22 * cropHeight && (spaceProbability.empty() || spaceChance >= 0.03f || gapLength >= 0.38 * cropHeight);
        // For digits in a crop 40 high with a usual gap of 6 columns, the gap needs both 10 and
        // 12, hence 12. The second condition is what keeps an ordinary number whole.
        const bool spaced = letter ? letterSpaced : gapLength >= 0.25 * cropHeight && gapLength >= 2 * usualDigitGap;
        if (!spaced)
            continue;
        const double gapLeft = gapStart, gapRight = gapStart + gapLength;
        CropCharacter space{QStringLiteral(" "), (gapLeft + gapRight) / 2, std::min(a.probability, b.probability),
                            gapLeft, gapRight};
        // `a` refers to the last element of `out`, so its edge has to be set before the push
        // below, which may move the elements. `b` is still in `chars` and is copied with its new
        // edge on the next turn.
        a.right = gapLeft;
        b.left = gapRight;
        out.push_back(space);
    }
    // No leading, trailing or doubled spaces.
    chars.clear();
    for (CropCharacter& c : out) {
        if (isSpace(c.text) && (chars.empty() || isSpace(chars.back().text)))
            continue;
        chars.push_back(std::move(c));
    }
    while (!chars.empty() && isSpace(chars.back().text))
        chars.pop_back();
}

// Finds stretches of the crop that hold ink but no character, as ranges of columns for
// mergeSecondReading. Lines without wide characters are judged by their runs of ink. Wide
// characters often consist of parts with gaps between them, so lines with any of them are judged
// by the distances between centres.
std::vector<std::pair<double, double>> unreadInk(const std::vector<CropCharacter>& chars, const std::vector<int>& ink,
                                                 double cropHeight)
{
    std::vector<std::pair<double, double>> out;
    const int width = int(ink.size());
    if (width == 0)
        return out;
    std::vector<const CropCharacter*> glyphs;
    for (const CropCharacter& c : chars)
        if (!isSpace(c.text))
            glyphs.push_back(&c);
    const bool anyWide = std::any_of(glyphs.begin(), glyphs.end(), [](const CropCharacter* c) { return containsWideScalar(c->text); });
    auto inkColumns = [&](double from, double to) {
        int n = 0;
        for (int x = std::max(0, int(std::ceil(from))); x < std::min(width, int(std::floor(to))); ++x)
            n += ink[size_t(x)] > 0;
        return n;
    };
    if (!anyWide) {
        // Runs of ink wide enough for a glyph with no character centre on them.
        const double slack = 0.05 * cropHeight;
        for (int x = 0; x < width;) {
            if (ink[size_t(x)] == 0) {
                ++x;
                continue;
            }
            int end = x;
            while (end + 1 < width && ink[size_t(end + 1)] > 0)
                ++end;
            const double left = x, right = end + 1;
            // A centre may miss its glyph by a little, so it counts up to the slack beyond either
            // end. In a crop 40 high the slack is 2 columns, and an unread run must be at least 8
            // wide.
            const bool read = std::any_of(glyphs.begin(), glyphs.end(), [&](const CropCharacter* c) {
                return c->centre >= left - slack && c->centre <= right + slack;
            });
            if (!read && right - left >= 0.2 * cropHeight)
                out.emplace_back(left, right);
            x = end + 1;
        }
        return out;
    }
    // Around wide characters: holes in the spacing of the centres.
    std::vector<double> steps;
    for (size_t i = 0; i + 1 < glyphs.size(); ++i)
        if (containsWideScalar(glyphs[i]->text) && containsWideScalar(glyphs[i + 1]->text))
            steps.push_back(glyphs[i + 1]->centre - glyphs[i]->centre);
    double spacing = 0.75 * cropHeight;
    if (!steps.empty()) {
        std::nth_element(steps.begin(), steps.begin() + long(steps.size() / 2), steps.end());
        // The limits guard against a line with few pairs, where one hole could pass for the usual
        // distance. For a crop height of 40 the spacing stays between 16 and 48.
        spacing = std::clamp(steps[steps.size() / 2], 0.4 * cropHeight, 1.2 * cropHeight);
    }
    auto halfWidth = [&](const CropCharacter* c) { return (containsWideScalar(c->text) ? 0.5 : 0.3) * spacing; };
    for (size_t i = 0; i <= glyphs.size(); ++i) {
        const double left = i == 0 ? 0.0 : glyphs[i - 1]->centre + halfWidth(glyphs[i - 1]);
        const double right = i == glyphs.size() ? double(width) : glyphs[i]->centre - halfWidth(glyphs[i]);
        // With a spacing of 30 and wide characters centred at 50 and 110, the hole runs from 65 to
        // 95. Its 30 columns exceed 18, so it is reported if at least 6 of them hold ink; an empty
        // hole is just a gap in the text.
        if (right - left >= 0.6 * spacing && inkColumns(left, right) >= 0.2 * spacing)
            out.emplace_back(left, right);
    }
    return out;
}

// Takes over from a second reading only what the first could not supply: missing characters in
// unread stretches, and better forms of characters already there. Symbol positions must be in crop
// pixels like the centres. It returns true when anything changed. alternativeForm may be empty,
// recognizerCanRead may not, as calling an empty std::function throws.
bool mergeSecondReading(std::vector<CropCharacter>& chars, const std::vector<SecondSymbol>& symbols,
                        const std::vector<std::pair<double, double>>& unread, double cropHeight,
                        const std::function<bool(const QString&)>& recognizerCanRead,
                        const std::function<bool(const QString& symbol, const QString& read)>& alternativeForm)
{
    bool changed = false;
    std::vector<CropCharacter> added;
    for (const SecondSymbol& s : symbols) {
        const QString text = s.text.trimmed();
        if (text.isEmpty() || s.confidence < 50)
            continue;
        const double centre = (s.left + s.right) / 2;
        const bool inUnread = std::any_of(unread.begin(), unread.end(), [&](const std::pair<double, double>& r) {
            return centre >= r.first && centre <= r.second;
        });
        if (inUnread) {
            // Only what the recogniser could not have read itself: never a digit or letter
            // of its own alphabet that a rule or a stray stroke might have become, nor a
            // neighbour read a second time.
            const bool neighbour = std::any_of(chars.begin(), chars.end(), [&](const CropCharacter& c) {
                const double d = std::abs(c.centre - centre);
                // Any character nearer than 0.3 crop heights fills the place already. The same
                // text is refused up to 0.8, since the two readings may put one glyph at different
                // spots: at height 40 that is 12 and 32 columns.
                return d < 0.3 * cropHeight || (d < 0.8 * cropHeight && c.text == text);
            });
            if (!neighbour && (!recognizerCanRead(text) || containsWideScalar(text))) {
                // Additions wait in a list of their own, so every symbol is compared with the
                // characters of the first reading and `chars` does not move during the loop.
                added.push_back({text, centre, s.confidence / 100.f, 0, 0});
                changed = true;
            }
            continue;
        }
        CropCharacter* at = nullptr;
        // A narrow symbol such as a point would hardly reach any centre by its own half width, so
        // at least 0.15 crop heights are allowed. The nearest glyph in reach is the one compared.
        const double reach = std::max(0.5 * (s.right - s.left), 0.15 * cropHeight);
        for (CropCharacter& c : chars)
            if (!isSpace(c.text) && std::abs(c.centre - centre) <= reach &&
                (!at || std::abs(c.centre - centre) < std::abs(at->centre - centre)))
                at = &c;
        if (!at || at->text == text)
            continue;
        // An alternative form replaces the character however sure the first reading was. Any other
        // replacement needs a symbol outside the recogniser's alphabet and a first reading below
        // 0.7, so a well read character is not overwritten.
        if ((alternativeForm && alternativeForm(text, at->text)) || (!recognizerCanRead(text) && at->probability < 0.7f)) {
            at->text = text;
            changed = true;
        }
    }
    if (!added.empty()) {
        chars.insert(chars.end(), added.begin(), added.end());
        std::stable_sort(chars.begin(), chars.end(),
                         [](const CropCharacter& a, const CropCharacter& b) { return a.centre < b.centre; });
    }
    return changed;
}

// Finds where a sign such as a currency symbol may stand unread before the first digit of a
// number. Stretches already in `unread` are used when they fit, otherwise the ink left of the
// digit is followed. The result is in the same column ranges, so it can serve as the unread list
// of mergeSecondReading.
std::vector<std::pair<double, double>> unreadBeforeNumbers(const std::vector<CropCharacter>& chars,
                                                           const std::vector<std::pair<double, double>>& unread,
                                                           const std::vector<int>& ink, double cropHeight)
{
    std::vector<std::pair<double, double>> out;
    std::vector<const CropCharacter*> glyphs;
    for (const CropCharacter& c : chars)
        if (!isSpace(c.text))
            glyphs.push_back(&c);
    const double slack = 0.05 * cropHeight;
    auto holdsCentre = [&](double from, double to) {
        return std::any_of(glyphs.begin(), glyphs.end(), [&](const CropCharacter* c) { return c->centre >= from && c->centre <= to; });
    };
    const int width = int(ink.size());
    // Columns outside the crop count as blank, so the loops that walk to the left stop at the edge
    // by themselves.
    auto inked = [&](int x) { return x >= 0 && x < width && ink[size_t(x)] > 0; };
    // Ink [a, b) is no part of the character before it: past a narrow one's centre, and past
    // a wide one's right half, which ends some 0.45 crop heights after its centre.
    auto clearOf = [&](const CropCharacter* before, double a, double b) {
        if (!before)
            return true;
        // In a crop 40 high, after a narrow character centred at 10 the ink must start at 18 or
        // later. After a wide one it must start at 20 or later and end at 32 or later.
        if (!containsWideScalar(before->text))
            return a >= before->centre + 0.2 * cropHeight;
        return a >= before->centre + 0.25 * cropHeight && b >= before->centre + 0.55 * cropHeight;
    };
    for (size_t g = 0; g < glyphs.size(); ++g) {
        const CropCharacter& digit = *glyphs[g];
        if (!isAsciiDigit(digit.text))
            continue;
        const CropCharacter* before = g > 0 ? glyphs[g - 1] : nullptr;
        if (before && (isAsciiDigit(before->text) || before->text == QLatin1String(",") || before->text == QLatin1String(".")))
            continue; // not the first digit of a number
        const double limit = before ? before->centre : 0.0;
        bool found = false;
        // A stretch fits when it ends before the digit's centre, at most 0.8 crop heights away,
        // does not start before the previous character's centre and holds no centre itself.
        for (const auto& [from, to] : unread)
            if (to <= digit.centre && digit.centre - to <= 0.8 * cropHeight && from >= limit && !holdsCentre(from, to)) {
                out.emplace_back(from, to);
                found = true;
            }
        if (found || width == 0)
            continue;
        // The digit's own ink, then the stretch of ink left of it.
        int x = std::clamp(int(digit.centre), 0, width - 1);
        while (inked(x - 1))
            --x;
        // Half a digit is narrower than 0.45 crop heights, so a longer run of ink to the left
        // holds something more. At height 40 with the digit centred at 60 and ink from 36 on, 24
        // exceeds 18, and the stretch from 36 to 51.2 is taken as the sign.
        if (digit.centre - x > 0.45 * cropHeight) {
            // The sign touches the digit: the part of the run left of the digit.
            const double a = x, b = digit.centre - 0.22 * cropHeight;
            if (b - a >= 0.2 * cropHeight && !holdsCentre(a - slack, b) && clearOf(before, a, b))
                out.emplace_back(a, b);
            continue;
        }
        int b = x - 1;
        while (b >= 0 && !inked(b))
            --b;
        if (b < 0)
            continue;
        int a = b;
        while (inked(a - 1))
            --a;
        const double runWidth = b + 1 - a;
        // Widths of 0.2 to 0.8 crop heights fit a single sign. At height 40, a digit centred at 60
        // with its own ink from 54 and other ink in columns 38 to 49 gives a run of 12, within 8
        // to 32, and the range 38 to 50 is returned.
        if (runWidth < 0.2 * cropHeight || runWidth > 0.8 * cropHeight || holdsCentre(a - slack, b + 1 + slack))
            continue;
        if (!clearOf(before, a, b + 1))
            continue;
        out.emplace_back(double(a), double(b + 1));
    }
    return out;
}

// Mends characters in amounts of money that were mistaken for similar ones: an S for a dollar sign
// after a currency prefix, and full-width punctuation inside a number. Only texts change; the
// centres and cells stay, so placeCells need not run again on its account.
bool mendAmountCharacters(std::vector<CropCharacter>& chars, double cropHeight)
{
    std::vector<const CropCharacter*> glyphs;
    for (const CropCharacter& c : chars)
        if (!isSpace(c.text))
            glyphs.push_back(&c);
    std::vector<double> steps;
    for (size_t i = 0; i + 1 < glyphs.size(); ++i)
        if (isAsciiDigit(glyphs[i]->text) && isAsciiDigit(glyphs[i + 1]->text))
            steps.push_back(glyphs[i + 1]->centre - glyphs[i]->centre);
    // Without two digits side by side, half the crop height stands in for the distance between
    // digits.
    double step = 0.5 * cropHeight;
    if (!steps.empty()) {
        std::nth_element(steps.begin(), steps.begin() + long(steps.size() / 2), steps.end());
        step = steps[steps.size() / 2];
    }
    // Positions in `chars` of the glyphs, to change them in place.
    std::vector<size_t> at;
    for (size_t i = 0; i < chars.size(); ++i)
        if (!isSpace(chars[i].text))
            at.push_back(i);
    auto text = [&](size_t g) { return chars[at[g]].text; };
    bool changed = false;
    for (size_t g = 0; g < at.size(); ++g) {
        const QString t = text(g);
        const bool digitAfter = g + 1 < at.size() && isAsciiDigit(text(g + 1));
        if (t == QLatin1String("S") && digitAfter && g >= 1) {
            static const char* const prefixes[] = {"HK", "NT", "US", "AU", "NZ", "SG", "MOP"};
            QString before;
            // Gathers the texts before the S from right to left, at most until three characters
            // are there, the length of the longest prefix.
            for (size_t k = g; k-- > 0 && before.size() < 3;)
                before.prepend(text(k));
            for (const char* prefix : prefixes) {
                const QString p = QString::fromLatin1(prefix);
                // The prefix ends right before the S and does not continue a longer word.
                if (!before.endsWith(p))
                    continue;
                // In HKS50 the S is glyph 2 and the prefix starts at 0, so the S becomes a dollar
                // sign. In AHKS50 the prefix starts at 1 with a letter before it, so the S stays.
                const qsizetype start = qsizetype(g) - p.size();
                if (start > 0 && isLatinLetter(text(size_t(start - 1))))
                    continue;
                chars[at[g]].text = QStringLiteral("$");
                changed = true;
                break;
            }
            continue;
        }
        const bool fullComma = t == QStringLiteral("，"), fullStop = t == QStringLiteral("．") || t == QStringLiteral("。");
        if ((fullComma || fullStop) && digitAfter && g >= 1 && isAsciiDigit(text(g - 1))) {
            const double span = chars[at[g + 1]].centre - chars[at[g - 1]].centre;
            // A full-width mark takes up a wide cell of its own, which pushes its neighbours
            // apart. With a step of 20 and a height of 40, digits 30 apart leave no room for one
            // and the mark becomes a plain one; at 60 apart it stays.
            if (span < 2.0 * step && span < 1.1 * cropHeight) {
                chars[at[g]].text = fullComma ? QStringLiteral(",") : QStringLiteral(".");
                changed = true;
            }
        }
    }
    return changed;
}

// Builds the final line from characters whose cells are set. Text and boxes are kept per grapheme,
// and all boxes are fractions of the image. It returns nothing when there are no characters, when
// all of them are spaces, or when the line falls outside the image.
std::optional<RecognizedLine> composeLine(const std::vector<CropCharacter>& chars, const QTransform& cropToImage,
                                          double cropHeight, double margin, QSizeF imageSize)
{
    if (chars.empty() || imageSize.isEmpty())
        return std::nullopt;
    const double W = imageSize.width(), H = imageSize.height();
    // The detector's box can end a little short of the glyphs: the line's ends and its
    // characters' top and bottom reach further out. The line's own box keeps nearly the
    // detector's height, which the placement of values beside labels measures distances in.
    const double endMargin = 0.3 * cropHeight, edgeMargin = 0.18 * cropHeight, lineEdgeMargin = 0.05 * cropHeight;
    auto toImage = [&](double left, double right, double edge = 0) {
        // The transform may rotate the crop, so all four corners are mapped and the upright box
        // around them is taken. Clipping to the image keeps the resulting fractions within 0 to 1.
        const QPolygonF corners = cropToImage.map(QPolygonF(QRectF(QPointF(left, -edge), QPointF(right, cropHeight + edge))));
        return corners.boundingRect().intersected(QRectF(0, 0, W, H));
    };
    QString text;
    // The boundary finder counts in UTF-16 units, so a character outside the basic plane gets its
    // box twice, and the positions it returns can be used as indices here.
    std::vector<QRectF> unitBoxes; // image pixels, one per UTF-16 unit
    for (size_t i = 0; i < chars.size(); ++i) {
        const CropCharacter& c = chars[i];
        const double grow = isSpace(c.text) ? 0.0 : margin;
        const QRectF box =
            toImage(c.left - (i == 0 ? endMargin : grow), c.right + (i + 1 == chars.size() ? endMargin : grow), edgeMargin);
        text += c.text;
        for (int u = 0; u < c.text.size(); ++u)
            unitBoxes.push_back(box);
    }
    auto recognitionSpace = [&](const QRectF& r) {
        // The origin moves from the top left to the bottom left. In an image of 1000 by 500, a box
        // at 100, 50 of 200 by 20 becomes 0.1, 1 - 70 / 500 = 0.86, 0.2 and 0.04.
        return QRectF(r.left() / W, 1.0 - r.bottom() / H, r.width() / W, r.height() / H);
    };

    RecognizedLine out;
    QString composed;
    std::vector<QRectF> charBoxes; // pixels
    std::vector<bool> charIsSpace;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int previous = 0;
    for (int pos = finder.toNextBoundary(); pos != -1; pos = finder.toNextBoundary()) {
        QRectF box;
        // Several characters can form one grapheme, for instance a letter and a combining accent,
        // and then share one box around them all.
        for (int u = previous; u < pos; ++u)
            box = box.isNull() ? unitBoxes[size_t(u)] : box.united(unitBoxes[size_t(u)]);
        const QString piece = text.mid(previous, pos - previous);
        // The pieces are normalised one at a time, after their boundaries are known. Normalising
        // the whole text first would shift its units against `unitBoxes`.
        composed += piece.normalized(QString::NormalizationForm_C);
        charBoxes.push_back(box);
        charIsSpace.push_back(isSpace(piece));
        previous = pos;
    }
    for (const QRectF& box : charBoxes)
        out.characterBoxes.push_back(recognitionSpace(box));
    // Spaces at the ends are left out of the line's box, so that it spans only visible characters,
    // even though they stay in the text and in the character boxes.
    size_t first = 0, last = chars.size();
    while (first < chars.size() && isSpace(chars[first].text))
        ++first;
    while (last > first && isSpace(chars[last - 1].text))
        --last;
    const QRectF lineBox = first < last ? toImage(chars[first].left - endMargin, chars[last - 1].right + endMargin, lineEdgeMargin)
                                        : QRectF();
    for (size_t i = 0; i < charBoxes.size();) {
        if (charIsSpace[i]) {
            ++i;
            continue;
        }
        size_t end = i;
        QRectF box;
        while (end < charBoxes.size() && !charIsSpace[end]) {
            box = box.isNull() ? charBoxes[end] : box.united(charBoxes[end]);
            ++end;
        }
        // The two numbers are the first grapheme of the word and the one after its last. They
        // index characterBoxes, not the UTF-16 units of the text.
        out.words.push_back({int(i), int(end), recognitionSpace(box)});
        i = end;
    }
    if (lineBox.isNull())
        return std::nullopt;
    out.text = composed;
    out.boundingBox = recognitionSpace(lineBox);
    return out;
}

} // namespace pardella::neural
