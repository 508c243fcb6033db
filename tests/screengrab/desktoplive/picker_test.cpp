// The region picker: the selection's handles, edge bands and drags as pure
// rules, and the picker window itself with mouse and key input (offscreen:
// no window lies under the cursor).

#include "glscreencaptureitem.h"
#include "qtwait.h"
#include "screencapture.h"
#include "screencapturebgitem.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Handle = GLScreenCaptureItem::Handle;

// A hit is tested in a band around the selection's outline, so points a few pixels outside still
// grab it: the selection covers x 100 to 299 and y 100 to 199, yet (97, 97) is the top left corner
// and (301, 148) the right edge.
TEST(PickerSelection, HandlesEdgesAndInside)
{
    GLScreenCaptureItem item;
    EXPECT_EQ(item.hitTest(QPoint(10, 10)), GLScreenCaptureItem::None) << "no selection, no hit";
    item.setSelection(QRect(100, 100, 200, 100)); // right 299, bottom 199
    // The first eight points lie near the corners and the middles of the edges. The next four lie
    // on or beside an edge away from both, so an edge must answer along its length and not only at
    // its middle.
    const struct {
        QPoint at;
        Handle handle;
        Qt::CursorShape cursor;
    } cases[] = {
        {{97, 97}, GLScreenCaptureItem::TopLeft, Qt::SizeFDiagCursor},
        {{300, 98}, GLScreenCaptureItem::TopRight, Qt::SizeBDiagCursor},
        {{98, 200}, GLScreenCaptureItem::BottomLeft, Qt::SizeBDiagCursor},
        {{300, 200}, GLScreenCaptureItem::BottomRight, Qt::SizeFDiagCursor},
        {{198, 97}, GLScreenCaptureItem::Top, Qt::SizeVerCursor},
        {{198, 201}, GLScreenCaptureItem::Bottom, Qt::SizeVerCursor},
        {{97, 148}, GLScreenCaptureItem::Left, Qt::SizeHorCursor},
        {{301, 148}, GLScreenCaptureItem::Right, Qt::SizeHorCursor},
        {{150, 100}, GLScreenCaptureItem::Top, Qt::SizeVerCursor},
        {{99, 170}, GLScreenCaptureItem::Left, Qt::SizeHorCursor},
        {{150, 199}, GLScreenCaptureItem::Bottom, Qt::SizeVerCursor},
        {{299, 170}, GLScreenCaptureItem::Right, Qt::SizeHorCursor},
        {{150, 150}, GLScreenCaptureItem::Inside, Qt::SizeAllCursor},
        {{50, 50}, GLScreenCaptureItem::None, Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(item.hitTest(c.at), c.handle) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(GLScreenCaptureItem::cursorOf(c.handle), c.cursor);
    }
}

// A drag keeps the opposite edge as it was at the press and puts the grabbed edge at the pointer,
// swapping the two when they cross. Top dragged to 250 passes the bottom at 199, so the selection
// runs from 199 to 250.
TEST(PickerSelection, EdgesDraggedAcrossAndMovesStopAtTheBounds)
{
    GLScreenCaptureItem item;
    item.setBounds(QRect(0, 0, 1920, 1080));
    item.setSelection(QRect(100, 100, 200, 100));
    // pressAt both returns the cursor and records the handle that the following dragTo calls act
    // on, so it has to come first.
    ASSERT_EQ(item.pressAt(QPoint(200, 99)), Qt::SizeVerCursor);
    ASSERT_EQ(item.pressedHandle(), GLScreenCaptureItem::Top);
    item.dragTo(QPoint(200, 250));
    EXPECT_EQ(item.selection().top(), 199);
    EXPECT_EQ(item.selection().bottom(), 250);
    // Still the same press: the bottom returns to 199, which shows that each step is measured from
    // the pressed selection, not from the swapped one.
    item.dragTo(QPoint(200, 150));
    EXPECT_EQ(item.selection().top(), 150);
    EXPECT_EQ(item.selection().bottom(), 199);

    // The right edge across the left one and back.
    item.setSelection(QRect(100, 100, 200, 100));
    item.pressAt(QPoint(300, 150));
    ASSERT_EQ(item.pressedHandle(), GLScreenCaptureItem::Right);
    item.dragTo(QPoint(40, 150));
    EXPECT_EQ(item.selection().left(), 40);
    EXPECT_EQ(item.selection().right(), 100);
    item.dragTo(QPoint(5000, 150));
    EXPECT_EQ(item.selection().left(), 100);
    EXPECT_EQ(item.selection().right(), 1919) << "kept on the picker";

    // A move into the bottom right corner stops there.
    item.setSelection(QRect(100, 100, 200, 100));
    item.pressAt(QPoint(150, 150));
    ASSERT_EQ(item.pressedHandle(), GLScreenCaptureItem::Inside);
    // A move keeps the size, so the furthest top left corner is 1920 - 200 = 1720 and 1080 - 100 =
    // 980.
    item.dragTo(QPoint(5000, 5000));
    EXPECT_EQ(item.selection(), QRect(1720, 980, 200, 100));
    item.dragTo(QPoint(-100, -100));
    EXPECT_EQ(item.selection(), QRect(0, 0, 200, 100));
}

// The picker on the offscreen screen, driven by mouse events as the window
// system delivers them.
class PickerTest : public ::testing::Test {
protected:
    // EscapeCancelsAndAClickWithoutAWindowTakesOnePixel also calls this by hand for a second
    // picker. m_finished is not cleared here, so the results of both add up.
    void SetUp() override
    {
        m_picker = new ScreenCapture(nullptr);
        QObject::connect(m_picker, &ScreenCapture::sigFinished, [this](bool ok) {
            m_finished.push_back(ok);
            // Copied while the signal is being delivered, because the picker is gone by the time
            // the tests compare the rectangle.
            m_chosen = m_picker->selectedRect();
        });
        ASSERT_TRUE(m_picker->startCapture());
        m_alive = m_picker;
    }

    // m_alive turns null when the picker has already been destroyed, and deleting null does
    // nothing.
    void TearDown() override { delete m_alive; }

    // As in Qt's own events, button is the one that changed and held is the state afterwards: a
    // move has no changed button, a release no longer holds its own. sendEvent delivers at once,
    // without running the event loop.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), QPointF(m_picker->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(m_picker, &event);
    }
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) { mouse(QEvent::MouseButtonPress, at, button, button); }
    void moveHeld(QPoint at) { mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    void drag(QPoint from, QPoint to)
    {
        press(from);
        moveHeld((from + to) / 2);
        moveHeld(to);
        release(to);
    }
    // Waits up to 3 seconds for the picker's destruction. After that m_picker dangles, so only
    // m_finished and m_chosen may be read.
    bool closed() { return testsupport::waitFor([this] { return m_alive.isNull(); }, 3000); }
    QRect selection() const { return m_picker->backgroundItem()->selectionItem()->selection(); }

    ScreenCapture* m_picker = nullptr;
    QPointer<ScreenCapture> m_alive;
    std::vector<bool> m_finished;
    QRect m_chosen;
};

TEST_F(PickerTest, DragRightAndDownIsConfirmedOnceAfterTheRelease)
{
    drag(QPoint(100, 100), QPoint(299, 199));
    // No queued event has run since the release, so a confirmation made inside the mouse handler
    // would show here.
    EXPECT_TRUE(m_finished.empty()) << "confirmed after the mouse event";
    ASSERT_TRUE(closed());
    EXPECT_EQ(m_finished, std::vector<bool>{true});
    EXPECT_EQ(m_chosen, QRect(100, 100, 200, 100));
}

TEST_F(PickerTest, DragLeftAndUpStaysOpenUntilAClickInside)
{
    drag(QPoint(300, 200), QPoint(100, 100));
    testsupport::runEventsFor(50);
    ASSERT_TRUE(m_finished.empty());
    // Dragged backwards, the pixels of both end points' rows and columns fall outside: x runs from
    // 101 to 299 and y from 101 to 199.
    EXPECT_EQ(selection(), QRect(101, 101, 199, 99));
    EXPECT_EQ(m_picker->backgroundItem()->state(), ScreenCapturebgItem::Drawing);
    // A double click inside: one confirmation all the same.
    press(QPoint(150, 150));
    // Qt delivers a double click as press, release, double click, release, so the picker must
    // outlive the first click to receive the rest.
    release(QPoint(150, 150));
    mouse(QEvent::MouseButtonDblClick, QPoint(150, 150), Qt::LeftButton, Qt::LeftButton);
    release(QPoint(150, 150));
    ASSERT_TRUE(closed());
    EXPECT_EQ(m_finished, std::vector<bool>{true});
    EXPECT_EQ(m_chosen, QRect(101, 101, 199, 99));
}

TEST_F(PickerTest, RightClickConfirmsInsideClearsOutsideAndCancelsWithoutASelection)
{
    drag(QPoint(300, 200), QPoint(100, 100));
    press(QPoint(50, 50), Qt::RightButton);
    release(QPoint(50, 50), Qt::RightButton);
    EXPECT_TRUE(selection().isEmpty()) << "cleared";
    EXPECT_EQ(m_picker->backgroundItem()->state(), ScreenCapturebgItem::Hovering);
    testsupport::runEventsFor(20);
    EXPECT_TRUE(m_finished.empty());

    // The same picker must accept a new selection after the clearing.
    drag(QPoint(300, 200), QPoint(100, 100));
    press(QPoint(150, 150), Qt::RightButton);
    release(QPoint(150, 150), Qt::RightButton);
    ASSERT_TRUE(closed());
    EXPECT_EQ(m_finished, std::vector<bool>{true});
    EXPECT_EQ(m_chosen, QRect(101, 101, 199, 99));
}

TEST_F(PickerTest, RightClickWithoutSelectionCancels)
{
    press(QPoint(400, 300), Qt::RightButton);
    release(QPoint(400, 300), Qt::RightButton);
    ASSERT_TRUE(closed());
    EXPECT_EQ(m_finished, std::vector<bool>{false});
}

TEST_F(PickerTest, EscapeCancelsAndAClickWithoutAWindowTakesOnePixel)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(m_picker, &escape);
    ASSERT_TRUE(closed());
    EXPECT_EQ(m_finished, std::vector<bool>{false});

    SetUp();
    press(QPoint(40, 60));
    release(QPoint(40, 60));
    ASSERT_TRUE(closed());
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(m_finished, (std::vector<bool>{false, true}));
    EXPECT_EQ(m_chosen, QRect(40, 60, 1, 1));
}

} // namespace
