/*
 * Checks the canvas arithmetic as plain function calls, without creating a widget. Three
 * coordinate systems meet here: canvas points, points within the displayed image, and region
 * rectangles normalized to 0..1 of the image. Drawing, moving and resizing turn pointer positions
 * or distances into normalized rectangles, and overlayBox turns them back into points for the
 * action bar and the hit test. Most expected values are worked out by hand for an image shown at
 * 800 × 600, where 80 points across and 60 down are each a tenth.
 */
#include "ui/canvas/CanvasGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pardella;
using namespace pardella::canvas;

namespace {

// The default tolerance absorbs rounding in divisions such as 100 / 600. Tests on normalized
// rectangles pass a tighter one, as their values stay within about 1.
void expectRect(const QRectF& actual, const QRectF& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

// Each call makes a fresh id, so hit tests can tell regions apart by id alone.
RedactionRegion region(QRectF rect, bool enabled = true)
{
    return RedactionRegion{QUuid::createUuid(), rect, RedactionSource::makeManual(), enabled};
}

} // namespace

TEST(CanvasGeometry, DisplayedImageRect)
{
    struct Case {
        QSizeF image, canvas;
        double zoom;
        QSizeF pan;
        QRectF expected;
    };
    // A zoom of 0 means fit. The first canvas is 90 wider and 118 higher than the image, exactly
    // the reserved margins, so the scale is 1. The top is then (718 - 600) / 2 - 12 = 47. With a
    // fixed zoom of 4, x is 150 - 200 + 10 = -40, so the image may start outside the canvas.
    const Case cases[] = {
        // Fit with the reserved margins: one point per pixel, centred 12 points high.
        {{800, 600}, {890, 718}, 0, {0, 0}, {45, 47, 800, 600}},
        // Fit limited by the width.
        {{1600, 600}, {890, 718}, 0, {0, 0}, {45, 359 - 12 - 150, 800, 300}},
        // A canvas no larger than the margins still gives a positive scale: min(1/iw, 1/ih).
        {{200, 50}, {80, 100}, 0, {0, 0}, {39.5, 37.875, 1, 0.25}},
        // A fixed zoom ignores the canvas size; the pan shifts the rectangle.
        {{100, 50}, {300, 300}, 4, {10, -5}, {-40, 33, 400, 200}},
    };
    for (const Case& c : cases)
        expectRect(displayedImageRect(c.image, c.canvas, c.zoom, c.pan), c.expected);
    // A zero or negative scale would give an empty or mirrored image, so even a canvas smaller
    // than the margins must yield a positive one.
    EXPECT_GT(fitScale({5000, 3000}, {10, 10}), 0);
}

TEST(CanvasGeometry, ZoomCommandsStayWithinLimits)
{
    struct Case {
        double actual, expected;
    };
    // The default step is a factor of 1.2 and the result is limited to 0.1..4.0: 3.5 · 1.2 = 4.2
    // becomes 4.0. NaN needs handling of its own, because comparisons with it are false and a
    // plain clamp would let it through; it ends at the lower limit.
    const Case cases[] = {
        {zoomOutFrom(0.1), 0.1},
        {zoomInFrom(3.5), 4.0},
        {zoomInFrom(4.0), 4.0},
        {zoomInFrom(1.0), 1.2},
        {zoomOutFrom(1.2), 1.0},
        {zoomInFrom(1.0, menuStepFactor), 1.25},
        // Steps out of a fitted scale outside the limits land inside them.
        {zoomOutFrom(15), 4.0},
        {zoomInFrom(0.04), 0.1},
        {zoomInFrom(0.04, menuStepFactor), 0.1},
        {pinchZoom(0.25, 2), 0.5},
        {pinchZoom(3, 2), 4.0},
        {pinchZoom(0.2, 0.1), 0.1},
        {clampZoom(std::nan("")), 0.1},
        {clampZoom(INFINITY), 4.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.actual, c.expected);
}

TEST(CanvasGeometry, ZoomLabelTruncatesThePercent)
{
    // 0 is the fit mode, not a scale, so it gets a text instead of 0%.
    const std::pair<double, const char*> cases[] = {
        {0, "适应窗口"}, {1.234, "123%"}, {0.5, "50%"}, {1.0, "100%"}, {2.0, "200%"}, {0.1, "10%"}, {4.0, "400%"},
    };
    for (const auto& [zoom, label] : cases)
        EXPECT_EQ(zoomLabel(zoom), QString::fromUtf8(label)) << zoom;
}

TEST(CanvasGeometry, WheelDeltasPanWithTheVerticalSignFlipped)
{
    // A pixel delta wins when there is one. Otherwise the angle delta is halved, so a wheel step
    // of 120 becomes 60 points.
    EXPECT_EQ(wheelDeltaPoints(QPoint(3, -4), QPoint(0, 120)), QPointF(3, -4));
    EXPECT_EQ(wheelDeltaPoints(QPoint(), QPoint(-120, 240)), QPointF(-60, 120));
    // Horizontal movement is added and vertical movement subtracted: (1 + 10, 2 - 20).
    const QSizeF pan = panAfterScroll(QSizeF(1, 2), QPointF(10, 20));
    EXPECT_EQ(pan, QSizeF(11, -18));
}

TEST(CanvasGeometry, DrawnRegionIsStandardizedNormalizedAndClamped)
{
    struct Case {
        QPointF start, end;
        QRectF expected;
    };
    const double w = 800, h = 600;
    // The first three drags span the same rectangle from different corners and must agree,
    // whatever the direction. In the fourth, x runs from 700 to 955 but is cut at 800, which
    // leaves 100 / 800 = 0.125 of width.
    const Case cases[] = {
        {{100, 100}, {300, 250}, {0.125, 1.0 / 6, 0.25, 0.25}},
        {{300, 250}, {100, 100}, {0.125, 1.0 / 6, 0.25, 0.25}},
        {{300, 100}, {100, 250}, {0.125, 1.0 / 6, 0.25, 0.25}},
        // Leaving the image: limited to its edges.
        {{700, 500}, {955, 800}, {0.875, 5.0 / 6, 0.125, 1.0 / 6}},
        {{100, 100}, {-40, -30}, {0, 0, 0.125, 1.0 / 6}},
    };
    for (const Case& c : cases)
        expectRect(drawnRegion(c.start, c.end, w, h), c.expected);
    expectRect(overlayBox(QRectF(0.125, 0.5, 0.25, 0.25), w, h), QRectF(100, 300, 200, 150));
    // An image without a size must give an empty region, although normalizing would divide by
    // zero.
    EXPECT_TRUE(drawnRegion({1, 1}, {5, 5}, 0, 0).isEmpty());
}

TEST(CanvasGeometry, MoveKeepsSizeAndStaysInTheImage)
{
    const QRectF start(0.5, 0.4, 0.3, 0.2);
    struct Case {
        QPointF translation;
        QRectF expected;
    };
    // The limit applies to the position, not to the edges, so the size survives: with width 0.3
    // the largest x is 1 - 0.3 = 0.7. Clamping the edges instead would squash the region at the
    // border.
    const Case cases[] = {
        {{80, 60}, {0.6, 0.5, 0.3, 0.2}},
        {{1000, 0}, {0.7, 0.4, 0.3, 0.2}},     // against the right edge
        {{-1000, -1000}, {0, 0, 0.3, 0.2}},    // against the top-left corner
        {{0, 1000}, {0.5, 0.8, 0.3, 0.2}},     // against the bottom
    };
    for (const Case& c : cases)
        expectRect(movedRegion(start, c.translation, 800, 600), c.expected, 1e-12);
}

TEST(CanvasGeometry, ResizeMovesOnlyTheDraggedCornersEdges)
{
    const QRectF s(0.2, 0.2, 0.3, 0.3);
    struct Case {
        int corner;
        QPointF translation;
        QRectF expected;
    };
    // Corners are numbered 0 top left, 1 top right, 2 bottom left, 3 bottom right. Dragging corner
    // 1 by a tenth each way moves the right edge from 0.5 to 0.6 and the top from 0.2 to 0.3,
    // while left and bottom stay put. Past the opposite edge, corner 0 stops at 0.5 - 0.01 = 0.49.
    const Case cases[] = {
        {0, {80, 60}, {0.3, 0.3, 0.2, 0.2}},
        {1, {80, 60}, {0.2, 0.3, 0.4, 0.2}},
        {2, {80, 60}, {0.3, 0.2, 0.2, 0.4}},
        {3, {80, 60}, {0.2, 0.2, 0.4, 0.4}},
        // Past the opposite edges: each side keeps 0.01.
        {0, {5000, 5000}, {0.49, 0.49, 0.01, 0.01}},
        {3, {-5000, -5000}, {0.2, 0.2, 0.01, 0.01}},
        // Past the image border: stops at the edge.
        {0, {-5000, -5000}, {0, 0, 0.5, 0.5}},
        {3, {5000, 5000}, {0.2, 0.2, 0.8, 0.8}},
    };
    for (const Case& c : cases)
        expectRect(resizedRegion(s, c.corner, c.translation, 800, 600), c.expected, 1e-12);

    // The minimum wins over the border.
    expectRect(resizedRegion(QRectF(0.995, 0.5, 0.005, 0.1), 1, {0, 0}, 800, 600), QRectF(0.995, 0.5, 0.01, 0.1),
               1e-12);

    const QRectF box(100, 50, 40, 30);
    EXPECT_EQ(handleCenter(box, 0), QPointF(100, 50));
    EXPECT_EQ(handleCenter(box, 1), QPointF(140, 50));
    EXPECT_EQ(handleCenter(box, 2), QPointF(100, 80));
    EXPECT_EQ(handleCenter(box, 3), QPointF(140, 80));
    // The hit area is 18 × 18, centred on the corner, so half of it reaches outside the box.
    EXPECT_EQ(handleHitRect(box, 3), QRectF(131, 71, 18, 18));
}

TEST(CanvasGeometry, ActionBarPlacement)
{
    const double w = 800, h = 600;
    struct Case {
        QRectF box;
        double w, h;
        QPointF center;
    };
    // The bar goes above the box unless that would bring its centre nearer than 18 to the top,
    // hence the switch at 36. In the last case the horizontal limits cross, 105 on the left
    // against 150 - 105 = 45 on the right, and the right one wins.
    const Case cases[] = {
        {{300, 100, 200, 50}, w, h, {400, 82}},   // 18 above the top
        {{300, 20, 200, 50}, w, h, {400, 94}},    // top under 36: 24 below the bottom
        {{300, 20, 200, 570}, w, h, {400, 582}},  // ... but never past h - 18
        {{300, 40, 200, 50}, w, h, {400, 22}},    // 18 above, but at least 18 from the top
        {{0, 100, 40, 20}, w, h, {105, 82}},      // within 105 of the left edge
        {{780, 100, 20, 20}, w, h, {695, 82}},    // within 105 of the right edge
        {{10, 100, 20, 20}, 150, h, {45, 82}},    // narrow image: w - 105
    };
    for (const Case& c : cases)
        EXPECT_EQ(actionBarCenter(c.box, c.w, c.h), c.center) << c.box.x() << "," << c.box.y();

    const ActionBarLayout l = layoutActionBar(QSizeF(24, 14), QSizeF(30, 14), QSizeF(12, 12));
    // From left to right: padding 10, label, divider, toggle, divider, trash, padding 10. Each
    // divider is 1 wide with 7 on both sides, so the toggle starts at 10 + 24 + 15 = 49. The
    // height is the 14 of the text plus 7 above and below.
    EXPECT_EQ(l.frame, QRectF(0, 0, 10 + 24 + 7 + 1 + 7 + 30 + 7 + 1 + 7 + 12 + 10, 28));
    EXPECT_EQ(l.toggle, QRectF(49, 7, 30, 14));
    const ActionBarLayout placed = placedActionBar(l, QPointF(200, 100));
    EXPECT_EQ(placed.frame.center(), QPointF(200, 100));
    // Placing shifts the whole layout, so the parts keep their offsets within the frame.
    EXPECT_EQ(placed.toggle.topLeft() - placed.frame.topLeft(), l.toggle.topLeft());
}

TEST(CanvasGeometry, HitTestOrder)
{
    const double w = 800, h = 600;
    const RedactionRegion lower = region(QRectF(0.1, 0.3, 0.4, 0.4));
    const RedactionRegion upper = region(QRectF(0.3, 0.4, 0.3, 0.3));
    // Order matters: the later region is drawn on top and is hit first where the two overlap.
    const std::vector<RedactionRegion> regions = {lower, upper};
    const ActionBarLayout bar = layoutActionBar(QSizeF(24, 14), QSizeF(30, 14), QSizeF(12, 12));
    // lower box: (80,180)-(400,420); upper box: (240,240)-(480,420)
    const QPointF lowerBarCenter = actionBarCenter(overlayBox(lower.normalizedRect, w, h), w, h); // (240,162)
    const ActionBarLayout lowerBar = placedActionBar(bar, lowerBarCenter);
    struct Case {
        std::optional<QUuid> selected;
        bool showBoxes;
        QPointF q;
        Hit expected;
    };
    // The corner is -1 unless a handle is hit, and the id is null for the surface and for points
    // outside the image. Point (402, 182) lies just outside the lower box but within 9 of its
    // corner (400, 180), so the handle takes it. At (398, 418) the upper box covers the lower
    // one's corner and wins. With boxes hidden, the selection has no handles either.
    const Case cases[] = {
        {std::nullopt, true, {300, 300}, {HitKind::box, upper.id, -1}},   // later regions first
        {std::nullopt, true, {100, 200}, {HitKind::box, lower.id, -1}},
        {std::nullopt, true, {600, 500}, {HitKind::surface, QUuid(), -1}},
        {std::nullopt, true, {-5, 300}, {HitKind::none, QUuid(), -1}},
        {std::nullopt, false, {300, 300}, {HitKind::surface, QUuid(), -1}},
        // Handles of the selected box, but a later box still lies above them.
        {lower.id, true, {82, 418}, {HitKind::handle, lower.id, 2}},
        {lower.id, true, {402, 182}, {HitKind::handle, lower.id, 1}},
        {lower.id, true, {398, 418}, {HitKind::box, upper.id, -1}},
        {upper.id, true, {478, 418}, {HitKind::handle, upper.id, 3}},
        // Its bar: the buttons and the body.
        {lower.id, true, lowerBar.toggle.center(), {HitKind::barToggle, lower.id, -1}},
        {lower.id, true, lowerBar.trash.center(), {HitKind::barTrash, lower.id, -1}},
        {lower.id, true, lowerBar.label.center(), {HitKind::barBody, lower.id, -1}},
        // A selection of a region that is gone shows nothing.
        {QUuid::createUuid(), true, {82, 418}, {HitKind::box, lower.id, -1}},
        {lower.id, false, {82, 418}, {HitKind::surface, QUuid(), -1}},
    };
    for (const Case& c : cases) {
        const Hit hit = hitTest(regions, c.selected, c.showBoxes, w, h, c.q, bar);
        EXPECT_EQ(int(hit.kind), int(c.expected.kind)) << c.q.x() << "," << c.q.y();
        EXPECT_EQ(hit.id, c.expected.id) << c.q.x() << "," << c.q.y();
        EXPECT_EQ(hit.corner, c.expected.corner) << c.q.x() << "," << c.q.y();
    }
}

TEST(CanvasGeometry, DropPlanTakesTheFirstFileElseTheFirstImageType)
{
    const QList<QUrl> files = {QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b.png")};
    struct Case {
        QList<QUrl> urls;
        QStringList formats;
        bool hasImage;
        DropPlan::Kind kind;
        QString detail;
    };
    // A web address is not a local file, so that drop falls through to its image data. Among the
    // formats the order offered decides, which is why tiff beats png. A bitmap is the last resort,
    // when there is an image but no image/ type to read.
    const Case cases[] = {
        {files, {"text/uri-list"}, false, DropPlan::Kind::file, "/tmp/a.png"},
        {{}, {"text/plain", "image/tiff", "image/png"}, true, DropPlan::Kind::data, "image/tiff"},
        {{QUrl("https://example.com/a.png")}, {"text/uri-list", "image/png"}, false, DropPlan::Kind::data,
         "image/png"},
        {{}, {"application/x-qt-image"}, true, DropPlan::Kind::bitmap, ""},
        {{}, {"text/plain"}, false, DropPlan::Kind::ignore, ""},
        {{}, {}, false, DropPlan::Kind::ignore, ""},
    };
    for (const Case& c : cases) {
        const DropPlan plan = planDrop(c.urls, c.formats, c.hasImage);
        EXPECT_EQ(int(plan.kind), int(c.kind));
        // Only a file plan is compared by path; the others use the format, which stays empty for
        // bitmap and ignore.
        EXPECT_EQ(plan.kind == DropPlan::Kind::file ? plan.path : plan.format, c.detail);
    }
}

TEST(CanvasGeometry, RegionLabels)
{
    // The toggle's text follows isEnabled alone. The label comes from the source: a fixed word for
    // manual regions and the category's title for automatic ones, without the matched text.
    RedactionRegion manual = region(QRectF(0, 0, 1, 1));
    EXPECT_EQ(regionLabel(manual), QStringLiteral("手动"));
    EXPECT_EQ(toggleTitle(manual), QStringLiteral("已打码"));
    manual.isEnabled = false;
    EXPECT_EQ(toggleTitle(manual), QStringLiteral("已放行"));
    const RedactionRegion phone{QUuid::createUuid(), QRectF(0, 0, 1, 1),
                                RedactionSource::makeAuto(SensitiveCategory::phone, QStringLiteral("138")), true};
    EXPECT_EQ(regionLabel(phone), title(SensitiveCategory::phone));
}
