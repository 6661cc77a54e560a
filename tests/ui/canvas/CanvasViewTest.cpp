// The canvas driven like a user would: mouse, keys, wheel, pinch and drops on the real widget,
// over an editor model on hand-driven services.
#include "../../model/ModelFakes.h"
#include "Fixtures.h"

#include "ui/canvas/CanvasGeometry.h"
#include "ui/canvas/CanvasView.h"
#include "ui/canvas/CanvasWelcomePanel.h"
#include "ui/canvas/ProgressCapsule.h"
#include "ui/canvas/RegionActionBar.h"
#include "ui/canvas/ZoomBar.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QPointingDevice>
#include <QTest>
#include <QToolButton>

using namespace pardella;
using namespace pardella::testing;

namespace {

// QTest mouse events on one widget; moves carry the buttons QTest holds down and the
// modifiers given (Alt can come and go during a drag).
class Pointer {
public:
    // Positions are in the coordinates of the widget passed in. QTest reads a null point (0, 0) as
    // the widget's centre, so aim at any other point.
    void press(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mousePress(w, button, modifiers, p);
    }
    void move(QWidget* w, QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, modifiers, p);
    }
    void release(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseRelease(w, button, modifiers, p);
    }
};

// Puts a shown CanvasView on the model of the base fixture. Gestures go in through the mouse
// helpers and results are read back from the model, so a test covers hit testing, the coordinate
// conversion and the model update together. Jobs on the scheduler wait until a test drains it,
// which lets a test look at the state before and after a render.
class CanvasViewTest : public ModelTest {
protected:
    // The base set-up has to come first because the canvas is built on the model it creates. The
    // fixed size matters too: the pixel positions in the tests below are worked out from 890 x
    // 718.
    void SetUp() override
    {
        ModelTest::SetUp();
        canvas = std::make_unique<CanvasView>(model.get());
        canvas->resize(890, 718);
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    }
    // The canvas was given a bare pointer to the model, so it is destroyed here while the base
    // fixture still holds that model.
    void TearDown() override { canvas.reset(); }

    // An 800 x 600 image fits the 890 x 718 canvas at one point per pixel, at (45, 47).
    void openImage(int width = 800, int height = 600)
    {
        // The pending events are run after the load so that the canvas has caught up before a test
        // reads imageRect() or sends a click.
        loadSettled(width, height);
        QCoreApplication::processEvents();
    }
    // Turns a point measured from the image's top-left corner, in canvas points and not image
    // pixels, into a canvas position. The image rectangle is read on each call, so the result
    // follows pan and zoom: at(300, 220) is (345, 267) at first and (385, 297) after a pan of (40,
    // 30).
    QPoint at(double x, double y) const
    {
        const QRectF image = canvas->imageRect();
        return QPointF(image.x() + x, image.y() + y).toPoint();
    }
    // Sends one move halfway and one at the end, so the canvas sees a drag in progress and not a
    // single jump. The modifiers stay the same from press to release; tests that change them on
    // the way send the events themselves.
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse.press(canvas.get(), from, button, modifiers);
        mouse.move(canvas.get(), (from + to) / 2, modifiers);
        mouse.move(canvas.get(), to, modifiers);
        mouse.release(canvas.get(), to, button, modifiers);
    }
    // No move is sent between press and release, so this can't be taken for a drag.
    void click(QPoint p)
    {
        mouse.press(canvas.get(), p);
        mouse.release(canvas.get(), p);
    }
    // Relies on the model putting a new manual region at the end of its list. The rectangle is in
    // fractions of the image, from 0 to 1.
    QUuid addRegion(QRectF rect)
    {
        model->addManualRegion(rect);
        return model->regions().back().id;
    }
    // Uses EXPECT because the ASSERT macros return without a value and so can't be used in a
    // function that returns one.
    const RedactionRegion& onlyRegion() const
    {
        EXPECT_EQ(model->regions().size(), 1u);
        return model->regions().front();
    }
    // The fractions come from divisions such as 100 / 600, so they are compared within a tolerance
    // instead of bit by bit.
    void expectRect(const QRectF& a, const QRectF& b, double tolerance = 1e-9)
    {
        EXPECT_NEAR(a.x(), b.x(), tolerance);
        EXPECT_NEAR(a.y(), b.y(), tolerance);
        EXPECT_NEAR(a.width(), b.width(), tolerance);
        EXPECT_NEAR(a.height(), b.height(), tolerance);
    }
    // Enters with the data (the drop goes to the widget that accepted the enter), then drops.
    bool enter(QMimeData* mime)
    {
        // A drag event counts as accepted only if the canvas accepts it, so the result tells
        // whether this data would be taken.
        QDragEnterEvent event(QPoint(400, 300), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas.get(), &event);
        return event.isAccepted();
    }
    void drop(QMimeData* mime)
    {
        // A refused enter ends this helper before a drop is sent. Data that should be refused is
        // therefore tested with enter() alone.
        ASSERT_TRUE(enter(mime));
        QDropEvent event(QPointF(400, 300), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas.get(), &event);
        // Events queued by the drop run first, then the jobs they may have put on the scheduler.
        // Draining first could miss those jobs.
        QCoreApplication::processEvents();
        scheduler->drain();
    }

    std::unique_ptr<CanvasView> canvas;
    Pointer mouse;
};

} // namespace

TEST_F(CanvasViewTest, DragDrawsARegionInEitherDirectionClampedToTheImage)
{
    openImage();
    // Every expected fraction below rests on this placement: subtract (45, 47) from a canvas
    // point, then divide by 800 and 600.
    ASSERT_EQ(canvas->imageRect(), QRectF(45, 47, 800, 600));
    EXPECT_DOUBLE_EQ(model->effectiveZoom(), 1.0);
    struct Case {
        QPoint from, to;
        QRectF expected;
    };
    // First case: (145 - 45) / 800 = 0.125 and (147 - 47) / 600 = 1/6, with a size of 200 / 800
    // and 150 / 600. The second runs the same drag backwards and must give the same rectangle. The
    // third starts at (700, 500) in the image and ends beyond it, so the end is held at (800, 600)
    // and leaves 100 / 800 by 100 / 600.
    const Case cases[] = {
        {{145, 147}, {345, 297}, {0.125, 1.0 / 6, 0.25, 0.25}},
        {{345, 297}, {145, 147}, {0.125, 1.0 / 6, 0.25, 0.25}},
        {{745, 547}, {1000, 800}, {0.875, 5.0 / 6, 0.125, 1.0 / 6}},
    };
    for (const Case& c : cases) {
        // Without this the second case would press on the corner of the box drawn by the first
        // instead of on empty surface.
        model->setRegions({});
        mouse.press(canvas.get(), c.from);
        mouse.move(canvas.get(), c.to);
        ASSERT_TRUE(canvas->rubberBand().has_value());
        mouse.release(canvas.get(), c.to);
        EXPECT_FALSE(canvas->rubberBand().has_value());
        ASSERT_EQ(model->regions().size(), 1u);
        expectRect(onlyRegion().normalizedRect, c.expected);
        EXPECT_TRUE(onlyRegion().source.isManual());
        EXPECT_TRUE(onlyRegion().isEnabled);
    }
}

// Covers the ways a left drag can end without a region: too short, Alt held at some moment, or
// started off the image.
TEST_F(CanvasViewTest, ShortClickAndAltDragsDrawNothing)
{
    openImage();
    // Shorter than 6 points: no band, no region.
    mouse.press(canvas.get(), QPoint(200, 200));
    // The pointer has moved by (4, 3), which is a distance of 5.
    mouse.move(canvas.get(), QPoint(204, 203));
    EXPECT_FALSE(canvas->rubberBand().has_value());
    mouse.release(canvas.get(), QPoint(204, 203));
    click(QPoint(300, 300));
    EXPECT_TRUE(model->regions().empty());
    // A click on empty surface creates nothing and also leaves the selection empty.
    EXPECT_FALSE(model->selectedRegionID().has_value());

    // Alt seen during the drag removes the band for the rest of it, even once Alt is let go.
    mouse.press(canvas.get(), QPoint(200, 200));
    mouse.move(canvas.get(), QPoint(260, 260));
    EXPECT_TRUE(canvas->rubberBand().has_value());
    mouse.move(canvas.get(), QPoint(300, 300), Qt::AltModifier);
    EXPECT_FALSE(canvas->rubberBand().has_value());
    mouse.move(canvas.get(), QPoint(350, 350));
    EXPECT_FALSE(canvas->rubberBand().has_value());
    mouse.release(canvas.get(), QPoint(350, 350));
    EXPECT_TRUE(model->regions().empty());

    // Alt only at the release.
    mouse.press(canvas.get(), QPoint(200, 200));
    mouse.move(canvas.get(), QPoint(300, 300));
    // None of the moves carried Alt, so the band was still up when the button was let go. The
    // modifiers of the release event have to be looked at as well.
    mouse.release(canvas.get(), QPoint(300, 300), Qt::LeftButton, Qt::AltModifier);
    EXPECT_TRUE(model->regions().empty());

    // A drag whose release got lost does not block the next one.
    mouse.press(canvas.get(), QPoint(200, 200));
    mouse.move(canvas.get(), QPoint(300, 300));
    // The new press starts over from its own position: (400 - 45) / 800 and (400 - 47) / 600 are
    // the expected origin. A single region shows that the unfinished drag from (200, 200) left
    // nothing behind.
    drag(QPoint(400, 400), QPoint(500, 500));
    ASSERT_EQ(model->regions().size(), 1u);
    expectRect(onlyRegion().normalizedRect, QRectF(355.0 / 800, 353.0 / 600, 0.125, 1.0 / 6));
    model->setRegions({});

    // A press outside the image draws nothing either.
    drag(QPoint(10, 10), QPoint(300, 300));
    EXPECT_TRUE(model->regions().empty());
}

TEST_F(CanvasViewTest, ClickSelectsARegionAndFlipsItsMasking)
{
    openImage();
    const QUuid id = addRegion(QRectF(0.25, 0.25, 0.25, 0.25)); // (200,150)-(400,300) in the overlay
    // One click does two things: it selects the region and switches its masking off.
    click(at(300, 220));
    EXPECT_EQ(model->selectedRegionID(), id);
    EXPECT_FALSE(onlyRegion().isEnabled);
    // Clicking the region again switches the masking back on but doesn't clear the selection.
    click(at(300, 220));
    EXPECT_EQ(model->selectedRegionID(), id);
    EXPECT_TRUE(onlyRegion().isEnabled);
    // Clicks must not nudge the box, so its rectangle is exactly where it was.
    expectRect(onlyRegion().normalizedRect, QRectF(0.25, 0.25, 0.25, 0.25));

    // Without the overlay boxes a press on the box draws a new region instead.
    model->setShowOverlayBoxes(false);
    // With the boxes hidden the region can't be hit, so its masking stays on.
    click(at(300, 220));
    EXPECT_TRUE(onlyRegion().isEnabled);
    // The drag starts inside the hidden box and is longer than the 6-point minimum, so it adds a
    // second region and doesn't move the first.
    drag(at(300, 220), at(340, 260));
    EXPECT_EQ(model->regions().size(), 2u);
}

TEST_F(CanvasViewTest, DraggingABoxMovesItWithinTheImageWithoutFlippingIt)
{
    openImage();
    const QUuid id = addRegion(QRectF(0.25, 0.25, 0.25, 0.25));
    // The drag is (80, 60) points, which is 80 / 800 = 0.1 and 60 / 600 = 0.1, so the origin goes
    // from 0.25 to 0.35. The box becomes selected as with a click, but its masking must stay on.
    drag(at(300, 220), at(380, 280));
    EXPECT_EQ(model->selectedRegionID(), id);
    EXPECT_TRUE(onlyRegion().isEnabled);
    expectRect(onlyRegion().normalizedRect, QRectF(0.35, 0.35, 0.25, 0.25));

    // The box now covers (280, 210) to (480, 360), so the press hits it. Moving 700 points right
    // would put the left edge at 0.35 + 0.875 = 1.225; it stops at 1 - 0.25 = 0.75, and the width
    // is kept instead of being cut.
    drag(at(300, 300), at(1000, 300));
    expectRect(onlyRegion().normalizedRect, QRectF(0.75, 0.35, 0.25, 0.25));

    // The region goes away in the middle of a drag: the rest of the drag does nothing.
    mouse.press(canvas.get(), at(700, 300));
    mouse.move(canvas.get(), at(650, 300));
    // The drag is still under way and refers to a region that is gone. The later move and release
    // must neither bring it back nor draw a new one.
    model->removeRegion(id);
    mouse.move(canvas.get(), at(600, 300));
    mouse.release(canvas.get(), at(600, 300));
    EXPECT_TRUE(model->regions().empty());
}

TEST_F(CanvasViewTest, HandleDragResizesTheSelectedRegion)
{
    openImage();
    const QUuid id = addRegion(QRectF(0.2, 0.2, 0.3, 0.3)); // (160,120)-(400,300)
    // The region is selected up front so that the press on its corner takes the handle and resizes
    // the box, where a press inside would move it.
    model->setSelectedRegionID(id);
    // The corner moves by (80, 60) points, or 0.1 each way, so the size grows from 0.3 to 0.4
    // while the top-left corner stays put.
    drag(at(400, 300), at(480, 360)); // bottom-right handle
    expectRect(onlyRegion().normalizedRect, QRectF(0.2, 0.2, 0.4, 0.4));
    EXPECT_TRUE(onlyRegion().isEnabled);

    // The top-left handle dragged past the opposite corner leaves a 0.01 box.
    model->updateRegionRect(id, QRectF(0.2, 0.2, 0.3, 0.3));
    // The opposite corner is fixed at (0.5, 0.5). The pointer goes beyond it to (760, 560), but
    // the dragged corner stops 0.01 short, at 0.49, so the box never flips over or shrinks to
    // nothing.
    drag(at(160, 120), at(760, 560));
    expectRect(onlyRegion().normalizedRect, QRectF(0.49, 0.49, 0.01, 0.01));
}

TEST_F(CanvasViewTest, ActionBarSwitchesAndDeletesTheSelectedRegion)
{
    openImage();
    const QUuid id = addRegion(QRectF(0.25, 0.5, 0.25, 0.25)); // (200,300)-(400,450)
    model->setSelectedRegionID(id);
    // The region in overlay points: 0.25 x 800 = 200 and 0.5 x 600 = 300 for the origin, 200 by
    // 150 for the size.
    const QRectF box(200, 300, 200, 150);
    // Finds the canvas position of one part of the bar with the same layout functions the test
    // below uses for painting. The layout is built again on each call because it depends on the
    // region, whose masking changes between the clicks.
    auto barPart = [&](auto member) {
        const canvas::ActionBarLayout bar = canvas::placedActionBar(
            canvas::regionActionBarLayout(onlyRegion()), canvas::actionBarCenter(box, 800, 600));
        return at((bar.*member).center().x(), (bar.*member).center().y());
    };
    click(barPart(&canvas::ActionBarLayout::toggle));
    EXPECT_FALSE(onlyRegion().isEnabled);
    // A click on the bar must not reach the surface underneath, where it could clear the
    // selection.
    EXPECT_EQ(model->selectedRegionID(), id);
    click(barPart(&canvas::ActionBarLayout::label)); // the body does nothing
    EXPECT_FALSE(onlyRegion().isEnabled);
    click(barPart(&canvas::ActionBarLayout::toggle));
    EXPECT_TRUE(onlyRegion().isEnabled);
    // Deleting through the bar removes the region and also clears the selection, so no id of a
    // deleted region stays behind.
    click(barPart(&canvas::ActionBarLayout::trash));
    EXPECT_TRUE(model->regions().empty());
    EXPECT_FALSE(model->selectedRegionID().has_value());
}

TEST_F(CanvasViewTest, DeleteAndBackspaceRemoveTheSelectedRegion)
{
    openImage();
    const QUuid first = addRegion(QRectF(0.1, 0.1, 0.2, 0.2));
    const QUuid second = addRegion(QRectF(0.5, 0.5, 0.2, 0.2));
    // With nothing selected the key must do nothing, rather than fall back to the first or last
    // region.
    QTest::keyClick(canvas.get(), Qt::Key_Delete); // nothing selected
    EXPECT_EQ(model->regions().size(), 2u);
    model->setSelectedRegionID(first);
    QTest::keyClick(canvas.get(), Qt::Key_Delete);
    ASSERT_EQ(model->regions().size(), 1u);
    EXPECT_EQ(model->regions().front().id, second);
    EXPECT_FALSE(model->selectedRegionID().has_value());
    // The previous delete cleared the selection, so the remaining region has to be selected before
    // Backspace can act on it.
    model->setSelectedRegionID(second);
    QTest::keyClick(canvas.get(), Qt::Key_Backspace);
    EXPECT_TRUE(model->regions().empty());
}

TEST_F(CanvasViewTest, AltAndMiddleDragsPanWithoutTouchingRegions)
{
    openImage();
    const QUuid id = addRegion(QRectF(0.25, 0.25, 0.25, 0.25));
    model->setSelectedRegionID(id);
    // A copy of the list, so that any change to a rectangle or a masking state during the three
    // drags shows up in the comparison below.
    const std::vector<RedactionRegion> before = model->regions();

    // Each drag adds to the pan left by the one before: (40, 30), then (-20, -10) gives (20, 20),
    // then (50, 0) gives (70, 20). Since at() follows the pan, the second press still lands on the
    // corner handle although the image has moved.
    drag(at(300, 220), at(340, 250), Qt::LeftButton, Qt::AltModifier); // on the box
    EXPECT_EQ(canvas->pan(), QSizeF(40, 30));
    drag(at(200, 150), at(180, 140), Qt::MiddleButton); // on a handle
    EXPECT_EQ(canvas->pan(), QSizeF(20, 20));
    drag(at(600, 500), at(650, 500), Qt::MiddleButton); // on the surface
    EXPECT_EQ(canvas->pan(), QSizeF(70, 20));
    EXPECT_EQ(model->regions(), before);
    EXPECT_EQ(model->selectedRegionID(), id);
    // Panning shifts the image rectangle by the pan and leaves its size alone.
    EXPECT_EQ(canvas->imageRect(), QRectF(45 + 70, 47 + 20, 800, 600));
}

TEST_F(CanvasViewTest, WheelPansAndAnAltDragContinuesFromThere)
{
    openImage();
    // Only the pixel delta is set, as a touchpad sends it; the angle delta is zero. The horizontal
    // part is added as it is and the vertical part is negated, so (12, 30) pans by (12, -30).
    QWheelEvent wheel(QPointF(400, 300), canvas->mapToGlobal(QPointF(400, 300)), QPoint(12, 30), QPoint(0, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas.get(), &wheel);
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_EQ(canvas->pan(), QSizeF(12, -30));
    // The drag adds its (30, 40) to the pan from the wheel, giving (42, 10). If it started from a
    // pan of its own, the image would jump back at the first move.
    drag(QPoint(500, 400), QPoint(530, 440), Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(canvas->pan(), QSizeF(12 + 30, -30 + 40));
    EXPECT_TRUE(model->regions().empty());
}

TEST_F(CanvasViewTest, ZoomCommandsStayWithinLimitsAndOnlyFitResetsThePan)
{
    openImage();
    ZoomBar* bar = canvas->zoomBar();
    ASSERT_TRUE(bar->isVisible());
    // The title shows the fit mode by name, not as 100%, although the fitted scale happens to be
    // exactly 1.0 here.
    EXPECT_EQ(bar->zoomMenuTitle(), QStringLiteral("适应窗口"));
    EXPECT_EQ(bar->sizeText(), QStringLiteral("800 × 600"));

    drag(QPoint(500, 400), QPoint(520, 410), Qt::MiddleButton);
    const QSizeF panned(20, 10);
    ASSERT_EQ(canvas->pan(), panned);

    // The first step starts from the fitted scale of 1.0, since the stored zoom is still 0, which
    // stands for fit.
    bar->zoomInButton()->click();
    EXPECT_DOUBLE_EQ(model->zoom(), 1.2);
    EXPECT_DOUBLE_EQ(model->effectiveZoom(), 1.2);
    EXPECT_EQ(bar->zoomMenuTitle(), QStringLiteral("120%"));
    // Far more clicks than needed, so the zoom must stop at the upper limit of 4.0; the loop
    // further down does the same for the lower limit of 0.1.
    for (int i = 0; i < 20; ++i)
        bar->zoomInButton()->click();
    EXPECT_DOUBLE_EQ(model->zoom(), 4.0);
    EXPECT_EQ(canvas->imageRect().size(), QSizeF(3200, 2400));
    for (int i = 0; i < 40; ++i)
        bar->zoomOutButton()->click();
    EXPECT_DOUBLE_EQ(model->zoom(), 0.1);

    const QList<QAction*> items = bar->zoomMenu()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[2]->text(), QStringLiteral("100%"));
    // Picking a fixed scale keeps the pan, unlike the fit entry triggered next.
    items[3]->trigger();
    EXPECT_DOUBLE_EQ(model->zoom(), 2.0);
    EXPECT_EQ(canvas->pan(), panned);
    items[0]->trigger();
    // Fit is stored as a zoom of 0, not as the scale it leads to, so the scale can follow the
    // canvas size.
    EXPECT_DOUBLE_EQ(model->zoom(), 0);
    EXPECT_EQ(canvas->pan(), QSizeF(0, 0));
    EXPECT_EQ(canvas->imageRect(), QRectF(45, 47, 800, 600));

    // A small image fits at more than 4 points per pixel; stepping out of fit lands within the limits.
    openImage(40, 30);
    // The room for the image is 800 x 600, so 40 x 30 fits at 20. The limit of 4.0 applies to the
    // stored zoom, not to the fitted scale.
    EXPECT_DOUBLE_EQ(model->effectiveZoom(), 20);
    canvas->zoomOutStep();
    EXPECT_DOUBLE_EQ(model->zoom(), 4.0);
    canvas->fitToWindow();
    // Stepping in from 20 would give 25, which is held at 4.0. The image therefore gets smaller on
    // screen even though the command zooms in.
    canvas->zoomInStep(1.25);
    EXPECT_DOUBLE_EQ(model->zoom(), 4.0);
}

TEST_F(CanvasViewTest, PinchContinuesFromTheFittedScale)
{
    // The margins stay the same at this size: 290 - 90 = 200 and 268 - 118 = 150, so the fitted
    // scale is 200 / 800 = 0.25. A scale other than 1 shows whether the pinch starts from it.
    canvas->resize(290, 268);
    openImage(); // 800 x 600 fitted into 200 x 150 points

    EXPECT_DOUBLE_EQ(model->effectiveZoom(), 0.25);
    const QPointingDevice* device = QPointingDevice::primaryPointingDevice();
    auto send = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, device, 2, QPointF(400, 300), QPointF(400, 300),
                                  canvas->mapToGlobal(QPointF(400, 300)), value, QPointF());
        QCoreApplication::sendEvent(canvas.get(), &event);
    };
    send(Qt::BeginNativeGesture, 0);
    // A tiny change leaves the canvas in fit mode, but it isn't forgotten: it still counts towards
    // the total of the gesture.
    send(Qt::ZoomNativeGesture, 0.005); // below the threshold
    EXPECT_DOUBLE_EQ(model->zoom(), 0);
    // Gesture values are changes that multiply up: 1.005 x (2 / 1.005) = 2. Applied to the fitted
    // 0.25, that gives a zoom of 0.5.
    send(Qt::ZoomNativeGesture, 2 / 1.005 - 1); // total magnification 2
    EXPECT_NEAR(model->zoom(), 0.5, 1e-12);
    send(Qt::EndNativeGesture, 0);
    EXPECT_EQ(canvas->pan(), QSizeF(0, 0));
}

// A drag that proposes to move the file (Shift held in a file manager) is taken as a copy:
// the file is read after the drop, and a move would let the source delete it first. A
// source that only moves is refused.
TEST_F(CanvasViewTest, DropsAreCopiesNeverMoves)
{
    TempDir dir;
    const QString image = dir.file(QStringLiteral("original.png"));
    ASSERT_TRUE(writeFile(image, pngBytes(solidImage(320, 200))));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(image)});
    struct Case {
        Qt::DropActions offered;
        Qt::KeyboardModifiers modifiers;
        bool taken;
    };
    // The refused case must come first. It expects the model to have no image, and an image loaded
    // by one of the other cases would stay for the rest of the loop.
    for (const Case& c : {Case{Qt::MoveAction, Qt::NoModifier, false},
                          Case{Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, true},
                          Case{Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::NoModifier, true}}) {
        QDragEnterEvent enter(QPoint(400, 300), c.offered, &mime, Qt::LeftButton, c.modifiers);
        QCoreApplication::sendEvent(canvas.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken);
        if (c.taken) {
            EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        }
        // The drop is sent even when the enter was refused, so the drop handler has to turn down a
        // move-only source by itself.
        QDropEvent event(QPointF(400, 300), c.offered, &mime, Qt::LeftButton, c.modifiers);
        QCoreApplication::sendEvent(canvas.get(), &event);
        QCoreApplication::processEvents();
        scheduler->drain();
        EXPECT_EQ(event.isAccepted(), c.taken);
        if (c.taken) {
            EXPECT_EQ(event.dropAction(), Qt::CopyAction);
        }
        EXPECT_EQ(model->baseImage().isNull(), !c.taken);
    }
}

TEST_F(CanvasViewTest, DroppedFilesAndImageDataLoad)
{
    TempDir dir;
    const QString image = dir.file(QStringLiteral("first.png"));
    const QString other = dir.file(QStringLiteral("second.png"));
    const QString text = dir.file(QStringLiteral("notes.txt"));
    ASSERT_TRUE(writeFile(image, pngBytes(solidImage(320, 200))));
    ASSERT_TRUE(writeFile(other, pngBytes(solidImage(64, 64))));
    ASSERT_TRUE(writeFile(text, "just some words"));

    // Only the first of several files opens.
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(image), QUrl::fromLocalFile(other), QUrl::fromLocalFile(text)});
    drop(files);
    // Each source in this test has its own image size, so the size alone tells which one was
    // loaded.
    EXPECT_EQ(model->baseImage().size(), QSize(320, 200));
    delete files;

    // A file that is no image: the banner names the failure; the image stays.
    auto* notImage = new QMimeData;
    notImage->setUrls({QUrl::fromLocalFile(text)});
    drop(notImage);
    EXPECT_TRUE(banner().startsWith(QStringLiteral("无法打开图片："))) << banner().toStdString();
    // The banner must be longer than its fixed beginning, which means a reason follows it.
    EXPECT_GT(banner().size(), QStringLiteral("无法打开图片：").size());
    EXPECT_EQ(model->baseImage().size(), QSize(320, 200));
    delete notImage;

    // Image data without a file: the first image type offered.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), "x");
    // The text type comes first in the data but isn't an image, so it has to be passed over to
    // reach the PNG.
    data->setData(QStringLiteral("image/png"), pngBytes(solidImage(90, 60)));
    drop(data);
    EXPECT_EQ(model->baseImage().size(), QSize(90, 60));
    delete data;

    // A bitmap only.
    auto* bitmap = new QMimeData;
    // Here the data holds a decoded image and no encoded bytes or file, so it has to be taken
    // another way than the PNG above.
    bitmap->setImageData(solidImage(33, 22));
    drop(bitmap);
    EXPECT_EQ(model->baseImage().size(), QSize(33, 22));
    delete bitmap;

    // Nothing loadable offered: refused.
    QMimeData words;
    words.setText(QStringLiteral("hello"));
    // Refusing on enter is enough: no drop follows, so the model isn't touched.
    EXPECT_FALSE(enter(&words));
    QMimeData empty;
    EXPECT_FALSE(enter(&empty));
}

TEST_F(CanvasViewTest, FloatingPiecesFollowTheModel)
{
    // Without an image the welcome panel is the only one of the three pieces on screen.
    EXPECT_TRUE(canvas->welcomePanel()->isVisible());
    EXPECT_FALSE(canvas->zoomBar()->isVisible());
    EXPECT_FALSE(canvas->progressCapsule()->isVisible());
    canvas->welcomePanel()->openButton()->click();
    EXPECT_EQ(desktop->openDialogs, 1);

    // Just opened, first render still running.
    load(800, 600);
    QCoreApplication::processEvents();
    // The welcome panel stays until the first render is done, because until then there is no
    // result to show in its place. The zoom bar needs just the image size and appears at once.
    EXPECT_TRUE(canvas->welcomePanel()->isVisible());
    EXPECT_TRUE(canvas->zoomBar()->isVisible());
    EXPECT_EQ(canvas->zoomBar()->sizeText(), QStringLiteral("800 × 600"));
    EXPECT_TRUE(canvas->progressCapsule()->isVisible());
    EXPECT_EQ(canvas->progressCapsule()->text(), QStringLiteral("正在渲染效果…"));

    // The scheduler runs by hand, so the render was held back until here. Finishing it hides both
    // the panel and the capsule.
    scheduler->drain();
    QCoreApplication::processEvents();
    EXPECT_FALSE(canvas->welcomePanel()->isVisible());
    EXPECT_FALSE(canvas->progressCapsule()->isVisible());

    // The overlay checkbox is bound both ways.
    QCheckBox* overlay = canvas->zoomBar()->overlayCheckBox();
    EXPECT_TRUE(overlay->isChecked());
    // The click goes from the checkbox to the model; the setter below then goes the other way,
    // from the model to the checkbox.
    overlay->click();
    EXPECT_FALSE(model->showOverlayBoxes());
    model->setShowOverlayBoxes(true);
    EXPECT_TRUE(overlay->isChecked());
}

TEST_F(CanvasViewTest, CompareShowsTheOriginalOnlyWhileHeldInPlace)
{
    openImage();
    CompareButton* compare = canvas->zoomBar()->compareButton();
    // A small movement is allowed during the hold: 5 points off the press position still compares,
    // 12 points ends it.
    const QPoint centre = compare->rect().center();
    mouse.press(compare, centre);
    EXPECT_TRUE(model->comparingOriginal());
    mouse.move(compare, centre + QPoint(5, 0));
    EXPECT_TRUE(model->comparingOriginal());
    mouse.move(compare, centre + QPoint(12, 0));
    EXPECT_FALSE(model->comparingOriginal());
    // Once the hold is broken, coming back to the start doesn't resume it. A new press is needed.
    mouse.move(compare, centre);
    EXPECT_FALSE(model->comparingOriginal());
    mouse.release(compare, centre);
    EXPECT_FALSE(model->comparingOriginal());

    // A new press works as before, so the broken hold leaves no state behind. This time the
    // release ends the comparison.
    mouse.press(compare, centre);
    EXPECT_TRUE(model->comparingOriginal());
    mouse.release(compare, centre);
    EXPECT_FALSE(model->comparingOriginal());
}

TEST_F(CanvasViewTest, PaintsTheRenderOrTheOriginalWithTheOverlayOnTop)
{
    openImage(); // a plain light image; the fake renderer paints masked regions black
    const QUuid id = addRegion(QRectF(0.25, 0.25, 0.25, 0.25)); // canvas (245,197)-(445,347)
    // The region was added after the load had settled, so its render is a new job that has to run
    // before any pixel is checked.
    scheduler->drain();
    // Each call paints the widget afresh into an image, so a change in the model shows without
    // waiting for a repaint.
    auto pixel = [&](int x, int y) { return canvas->grab().toImage().pixelColor(x, y); };

    // (345, 272) is the middle of the box: 245 + 100 and 197 + 75. It is black in the render and
    // keeps the colour of the loaded image while comparing.
    EXPECT_EQ(pixel(345, 272), QColor(Qt::black));
    model->setComparingOriginal(true);
    EXPECT_EQ(pixel(345, 272), QColor(200, 220, 240));
    model->setComparingOriginal(false);

    // The selected box: a two-point accent outline, white handles at the corners, the dark bar above.
    model->setSelectedRegionID(id);
    // Halfway down the left edge, away from the corner handles, so it shows the outline. The
    // colour is checked by ranges because the line may be blended with what lies under it.
    const QColor edge = pixel(245, 272);
    EXPECT_LT(edge.red(), 60);
    EXPECT_GT(edge.blue(), 200);
    EXPECT_EQ(pixel(245, 197), QColor(Qt::white));
    // The layout works in overlay points, where the box starts at (200, 150) and not at its canvas
    // position (245, 197); at() adds the offset.
    const QRectF barFrame =
        canvas::placedActionBar(canvas::regionActionBarLayout(onlyRegion()),
                                canvas::actionBarCenter(QRectF(200, 150, 200, 150), 800, 600))
            .frame;
    const QPoint inBar = at(barFrame.left() + 5, barFrame.center().y());
    EXPECT_LT(pixel(inBar.x(), inBar.y()).lightness(), 60);

    model->setShowOverlayBoxes(false);
    // The same point on the left edge now shows the masked render, so the outline was part of the
    // overlay and not of the image.
    EXPECT_EQ(pixel(245, 272), QColor(Qt::black));
}
