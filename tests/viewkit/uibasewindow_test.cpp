/*
 * Checks a frameless window's borders, dragging, properties and modal loop. The first tests call
 * the hit test and resize arithmetic directly with plain numbers; the later ones send mouse events
 * to a window's viewport and read its position, size or cursor afterwards. ContentWindow gives
 * them a shown window with known areas, and its ProbeWindow records which frame area each press
 * was taken for. Windows delete themselves on close unless told otherwise, so tests that own a
 * window on the stack or delete it by hand switch that off first.
 */
#include "framehittest.h"
#include "uibasewindow.h"
#include "uicontrol.h"
#include "uiframecontrol.h"
#include "uiimagecontrol.h"
#include "uiwindowshadow.h"

#include <QApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Readable names for failure messages. There is no default case, so a compiler can warn when an
// area is added and not named here.
const char* nameOf(HitArea area)
{
    switch (area) {
    case HitArea::Client: return "Client";
    case HitArea::Caption: return "Caption";
    case HitArea::Left: return "Left";
    case HitArea::Right: return "Right";
    case HitArea::Top: return "Top";
    case HitArea::TopLeft: return "TopLeft";
    case HitArea::TopRight: return "TopRight";
    case HitArea::Bottom: return "Bottom";
    case HitArea::BottomLeft: return "BottomLeft";
    case HitArea::BottomRight: return "BottomRight";
    }
    return "?";
}

// Notes the frame presses the window reports.
class ProbeWindow : public UIBaseWindow {
public:
    QList<HitArea> pressed;

protected:
    // Only takes notes. The window is moved and resized without its help, as the drag tests show.
    void nonClientPressed(HitArea area) override { pressed.append(area); }
};

// `button` is the one that changed and `buttons` are those held after it, so a release passes the
// left button and then none.
void sendMouse(QWidget* viewport, QEvent::Type type, const QPoint& local, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(local), QPointF(viewport->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// Presses at `from`, moves by `delta` with the button held, releases.
void drag(UIBaseWindow& window, const QPoint& from, const QPoint& delta)
{
    QWidget* viewport = window.viewport();
    // Taken before the press, while the window is still at its old place.
    const QPoint globalFrom = viewport->mapToGlobal(from);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), QPointF(globalFrom), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    // The window moves under the mouse, so positions are given globally.
    const QPoint globalTo = globalFrom + delta;
    QMouseEvent move(QEvent::MouseMove, QPointF(viewport->mapFromGlobal(globalTo)), QPointF(globalTo), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // The local position is worked out again, as the window may have moved. For a drag from (200,
    // 100) by (35, -20) the move arrives at (235, 80), and once the window has followed, the
    // release is at (200, 100) again.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(viewport->mapFromGlobal(globalTo)), QPointF(globalTo),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

// A shown 400 x 300 window with one plain control and one that handles presses.
struct ContentWindow {
    ContentWindow()
    {
        window = new ProbeWindow;
        // The destructor deletes the window, so closing it must not do so as well.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        plain = new UIControl(window->rootContainter());
        plain->setParent(window->rootContainter());
        window->rootContainter()->addItem(plain);
        button = new UIImageControl(window->rootContainter());
        button->setParent(window->rootContainter());
        // The fixed 50 pixels put the button at the bottom, from y 250, and leave the upper 250 to
        // the plain control.
        button->setFixHeight(50);
        button->setHandHover(true);
        window->rootContainter()->addItem(button);
        window->resize(400, 300);
        window->move(100, 100);
        window->show();
        // Places both controls now, as the tests hit them by position without running the event
        // loop first.
        window->rootContainter()->layout()->activate();
    }
    ~ContentWindow() { delete window; }
    ProbeWindow* window;
    UIControl* plain;
    UIImageControl* button;  // at y 250..299
};

} // namespace

TEST(FrameHitTest, ResizableWindowBordersAndGrip)
{
    struct Case {
        QPoint point;
        HitArea expected;
    };
    // With a border of 3, x 0 to 2 is the left edge and x 397 to 399 the right one, so (3, 3) is
    // already inside. The grip in the lower right corner reaches further in: (388, 290) belongs to
    // it, while (386, 290) and (388, 286) do not. On the border itself the edge wins, so (398,
    // 290) is Right. A point outside the window counts as Client.
    const Case cases[] = {
        {{1, 150}, HitArea::Left},       {{0, 0}, HitArea::TopLeft},     {{399, 0}, HitArea::TopRight},
        {{398, 150}, HitArea::Right},    {{200, 1}, HitArea::Top},       {{200, 299}, HitArea::Bottom},
        {{0, 299}, HitArea::BottomLeft}, {{395, 295}, HitArea::BottomRight}, {{388, 290}, HitArea::BottomRight},
        {{386, 290}, HitArea::Client},   {{388, 286}, HitArea::Client},  {{398, 290}, HitArea::Right},
        {{200, 150}, HitArea::Client},   {{3, 3}, HitArea::Client},      {{-5, 10}, HitArea::Client},
    };
    for (const Case& c : cases) {
        const HitArea area = frameHitTest(QSize(400, 300), 3, 0, false, c.point);
        EXPECT_EQ(area, c.expected) << c.point.x() << "," << c.point.y() << " gave " << nameOf(area);
    }
}

TEST(FrameHitTest, FixedMaximisedAndCaption)
{
    // Points that would be edges or the grip in a resizable window. No border in the first call
    // and the maximised flag in the second each turn them all into Client.
    for (const QPoint point : {QPoint(0, 0), QPoint(1, 150), QPoint(395, 295), QPoint(200, 299)}) {
        EXPECT_EQ(frameHitTest(QSize(400, 300), 0, 0, false, point), HitArea::Client);
        EXPECT_EQ(frameHitTest(QSize(400, 300), 3, 0, true, point), HitArea::Client);
    }
    EXPECT_EQ(frameHitTest(QSize(400, 300), 3, 30, false, QPoint(100, 10)), HitArea::Caption);
    // The border lies over the caption, so the topmost rows resize.
    EXPECT_EQ(frameHitTest(QSize(400, 300), 3, 30, false, QPoint(100, 1)), HitArea::Top);
    // Just below the caption: 3 + 30 = 33.
    EXPECT_EQ(frameHitTest(QSize(400, 300), 3, 30, false, QPoint(100, 33)), HitArea::Client);
}

TEST(FrameHitTest, ResizedGeometryKeepsTheOppositeEdgesAndTheLimits)
{
    const QRect start(100, 100, 400, 300);
    const QSize minimum(200, 150);
    const QSize maximum(600, 400);
    struct Case {
        HitArea area;
        QPoint delta;
        QRect expected;
    };
    // Edges that are not dragged stay put, also when a limit cuts the drag short. Left by -500
    // asks for a width of 900 and gets 600; the right edge stays at 500, so x is 500 - 600 = -100.
    // TopLeft by (300, 300) asks for 100 x 0 and gets 200 x 150, with x at 500 - 200 = 300 and y
    // at 400 - 150 = 250. A single edge ignores the other axis, as Right does with its 50.
    const Case cases[] = {
        {HitArea::Right, {20, 50}, QRect(100, 100, 420, 300)},
        {HitArea::Left, {20, 0}, QRect(120, 100, 380, 300)},
        {HitArea::Left, {-500, 0}, QRect(-100, 100, 600, 300)},
        {HitArea::TopLeft, {300, 300}, QRect(300, 250, 200, 150)},
        {HitArea::BottomRight, {30, 10}, QRect(100, 100, 430, 310)},
        {HitArea::Bottom, {0, 500}, QRect(100, 100, 400, 400)},
        {HitArea::TopRight, {-10, -10}, QRect(100, 90, 390, 310)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resizedGeometry(start, edgesOf(c.area), c.delta, minimum, maximum), c.expected) << nameOf(c.area);
    EXPECT_EQ(edgesOf(HitArea::Caption), Qt::Edges());
}

TEST(UIBaseWindow, SceneRootsAndWindowSettings)
{
    auto* window = new UIBaseWindow;
    // Shows at the end whether the window has deleted itself.
    QPointer<UIBaseWindow> guard(window);
    UIControl* content = window->rootContainter();
    ASSERT_NE(content, nullptr);
    UIControl* real = qobject_cast<UIControl*>(content->parentWidget());
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->parentItem(), nullptr);
    EXPECT_EQ(real->scene(), window->scene());
    EXPECT_EQ(content->layoutType(), UIControl::VBox);
    EXPECT_EQ(content->dragFlag(), UIControl::Drag);
    EXPECT_EQ(real->dragFlag(), UIControl::Drag);
    EXPECT_TRUE(real->flags() & QGraphicsItem::ItemClipsChildrenToShape);
    EXPECT_EQ(real->backgroundColor(), QColor(39, 39, 39));
    EXPECT_EQ(window->backgroundColor(), QColor(39, 39, 39));
    UIFrameControl* background = nullptr;
    for (QGraphicsItem* item : real->childItems()) {
        if (auto* frame = dynamic_cast<UIFrameControl*>(item))
            background = frame;
    }
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->dragFlag(), UIControl::Drag);
    // The content lies above the background.
    EXPECT_EQ(real->childItems().last(), content);

    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(window->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    window->resize(400, 300);
    window->show();
    // Both roots and the background must fill the window without a layout call from the test.
    EXPECT_EQ(content->geometry(), QRectF(0, 0, 400, 300));
    EXPECT_EQ(real->geometry(), QRectF(0, 0, 400, 300));
    EXPECT_EQ(background->geometry(), QRectF(0, 0, 400, 300));
    EXPECT_EQ(window->scene()->sceneRect(), QRectF(0, 0, 400, 300));
    // Corners cut by two pixels.
    EXPECT_FALSE(window->mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(window->mask().contains(QPoint(399, 299)));
    EXPECT_TRUE(window->mask().contains(QPoint(2, 1)));
    EXPECT_TRUE(window->mask().contains(QPoint(200, 150)));
    window->setRoundCorner(false);
    // A different width, so that a real resize comes between the switch and the look at the mask.
    window->resize(410, 300);
    EXPECT_TRUE(window->mask().isEmpty());

    window->close();
    // Closing only posts the deletion. This delivers it at once, as no event loop runs here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// Lets the test see the root that paints the background.
struct RootedWindow : UIBaseWindow {
    using UIBaseWindow::realRootContainter;
};

TEST(UIBaseWindow, PropertiesAsLayoutFilesSetThem)
{
    RootedWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.setProperty("fixSize", QSize(350, 194));
    EXPECT_EQ(window.size(), QSize(350, 194));
    // A fixed size sets both limits as well as the size, which leaves nothing to resize.
    EXPECT_EQ(window.minimumSize(), QSize(350, 194));
    EXPECT_EQ(window.maximumSize(), QSize(350, 194));
    EXPECT_EQ(window.property("fixSize").toSize(), QSize(350, 194));
    window.setProperty("defaultSize", QSize(300, 100));
    EXPECT_EQ(window.defaultSize(), QSize(300, 100));

    window.setProperty("backgroundTranslucent", true);
    EXPECT_TRUE(window.backgroundTranslucent());
    // No compositor here: the attribute waits for one, and meanwhile the
    // root paints the background opaque instead of leaving it black.
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(window.realRootContainter()->backgroundColor().alpha(), 255);
    window.setProperty("backgroundTranslucent", false);
    EXPECT_FALSE(window.backgroundTranslucent());
    window.setBackgroundColor(QColor(10, 20, 30, 0));
    // A background colour with alpha 0 turns translucency on by itself.
    EXPECT_TRUE(window.backgroundTranslucent());

    EXPECT_TRUE(window.enableWindowShadow());
    // The shadow is on from the start, so switching it on again must not make a second one.
    window.setEnableWindowShadow(true);
    EXPECT_EQ(window.findChildren<UIWindowShadow*>().size(), 1);
    window.setEnableWindowShadow(false);
    EXPECT_FALSE(window.enableWindowShadow());
    EXPECT_EQ(window.findChildren<UIWindowShadow*>().size(), 0);

    window.setProperty("windowIcon", QStringLiteral(":/theme/gui_window_shadow.png"));
    EXPECT_EQ(window.property("windowIcon").toString(), QStringLiteral(":/theme/gui_window_shadow.png"));
    // Names the base class to ask for the real icon, as the property of that name holds the path.
    EXPECT_FALSE(window.QWidget::windowIcon().isNull());
    window.setProperty("backgroundImage", QStringLiteral(":/theme/gui_window_shadow.png"));
    EXPECT_EQ(window.backgroundImage(), QStringLiteral(":/theme/gui_window_shadow.png"));
}

TEST(UIBaseWindow, ControlChainDecidesOverTheContent)
{
    ContentWindow w;
    EXPECT_EQ(w.window->nonClientHitTest(QPoint(200, 100)), HitArea::Caption);  // plain control, default flag
    EXPECT_EQ(w.window->nonClientHitTest(QPoint(200, 270)), HitArea::Client);   // NotDrag
    EXPECT_EQ(w.window->nonClientHitTest(QPoint(1, 150)), HitArea::Left);
    // From here on only the flags change, not the positions, so each new answer comes from the
    // flags.
    w.plain->setDragFlag(UIControl::NotDrag);
    EXPECT_EQ(w.window->nonClientHitTest(QPoint(200, 100)), HitArea::Client);
    // A control keeping DragWithParent asks its parent.
    auto* nested = new UIControl(w.plain);
    // Covers (10, 10) to (60, 60) inside the plain control, so the point (20, 20) meets the nested
    // control first.
    nested->setGeometry(10, 10, 50, 50);
    EXPECT_EQ(w.window->nonClientHitTest(QPoint(20, 20)), HitArea::Client);
    // One step further up: the nested control asks the plain one, which now asks the root, and the
    // root can be dragged.
    w.plain->setDragFlag(UIControl::DragWithParent);
    EXPECT_EQ(w.window->nonClientHitTest(QPoint(20, 20)), HitArea::Caption);
    // A child widget over the view takes its presses itself.
    auto* native = new QPushButton(w.window);
    native->setGeometry(100, 20, 40, 20);
    native->show();
    // Without the push button this point would be Caption, as it lies on the plain control.
    EXPECT_EQ(w.window->nonClientHitTest(QPoint(110, 25)), HitArea::Client);
    // A fixed size has no border.
    w.window->setFixSize(QSize(400, 300));
    // The same point was Left above. With no border the controls decide, and they say the window
    // can be dragged.
    EXPECT_EQ(w.window->nonClientHitTest(QPoint(1, 150)), HitArea::Caption);
}

TEST(UIBaseWindow, PressOnADraggableControlMovesTheWindowByHand)
{
    ContentWindow w;
    const QPoint before = w.window->pos();
    drag(*w.window, QPoint(200, 100), QPoint(35, -20));
    EXPECT_EQ(w.window->pressed, QList<HitArea>{HitArea::Caption});
    // The window follows by exactly the distance the mouse went.
    EXPECT_EQ(w.window->pos(), before + QPoint(35, -20));

    // A press on a control that takes presses reaches it and moves nothing.
    QSignalSpy clicked(w.button, &UIImageControl::clicked);
    // y 270 is on the button, which begins at 250.
    sendMouse(w.window->viewport(), QEvent::MouseButtonPress, QPoint(200, 270), Qt::LeftButton, Qt::LeftButton);
    sendMouse(w.window->viewport(), QEvent::MouseButtonRelease, QPoint(200, 270), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(w.window->pos(), before + QPoint(35, -20));
    // Still the one press from the drag: a press that goes to a control is not reported as a frame
    // press.
    EXPECT_EQ(w.window->pressed.size(), 1);
}

TEST(UIBaseWindow, BorderPressResizesByHandWithinTheLimits)
{
    ContentWindow w;
    w.window->setMaximumSize(430, 305);
    drag(*w.window, QPoint(395, 295), QPoint(20, 10));
    EXPECT_EQ(w.window->pressed, QList<HitArea>{HitArea::BottomRight});
    // The drag asks for 420 x 310, and the maximum height cuts it to 305.
    EXPECT_EQ(w.window->size(), QSize(420, 305));
    const QPoint topLeft = w.window->pos();
    drag(*w.window, QPoint(1, 150), QPoint(-30, 0));
    // The left edge is dragged out by 30, but only 10 remain from 420 to the maximum of 430. The
    // window therefore moves left by 10 and not 30, which keeps its right edge in place.
    EXPECT_EQ(w.window->size(), QSize(430, 305));
    EXPECT_EQ(w.window->pos(), topLeft - QPoint(10, 0));
}

TEST(UIBaseWindow, EdgeCursorsOverTheBorderOnly)
{
    ContentWindow w;
    // Sent with no button held, as the cursor has to change before any press.
    sendMouse(w.window->viewport(), QEvent::MouseMove, QPoint(1, 150), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w.window->viewport()->cursor().shape(), Qt::SizeHorCursor);
    // Inside the 3-pixel border, which begins at 397 and 297, but within the corner grip.
    sendMouse(w.window->viewport(), QEvent::MouseMove, QPoint(396, 296), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w.window->viewport()->cursor().shape(), Qt::SizeFDiagCursor);
    sendMouse(w.window->viewport(), QEvent::MouseMove, QPoint(200, 100), Qt::NoButton, Qt::NoButton);
    // Back over the content the arrow must return; the resize cursor must not stick.
    EXPECT_EQ(w.window->viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST(UIBaseWindow, MaximisedWindowHasNoBorderButStillDrags)
{
    ContentWindow w;
    w.window->showMaximized();
    // Lets the window take up its new state before it is asked about it.
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.window->isMaximized());
    // Border points go to the controls now, so the whole area down to the corner can be dragged.
    EXPECT_EQ(w.window->nonClientHitTest(QPoint(1, 150)), HitArea::Caption);
    EXPECT_EQ(w.window->nonClientHitTest(QPoint(0, 0)), HitArea::Caption);
    const QPoint before = w.window->pos();
    drag(*w.window, QPoint(200, 100), QPoint(40, 40));
    EXPECT_EQ(w.window->pos(), before);  // a maximised window stays put
}

TEST(UIBaseWindow, ShowModalReturnsOnceTheWindowClosesOrHides)
{
    auto* window = new UIBaseWindow;
    QPointer<UIBaseWindow> guard(window);
    window->resize(200, 100);
    // Set before the call, which blocks. The timer runs in the event loop inside showModal(), and
    // without it the test would hang.
    QTimer::singleShot(50, window, &QWidget::close);
    window->showModal(true, true);
    EXPECT_FALSE(guard.isNull());  // deleted later, not inside the call
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    // Only now is the window really deleted, and the pointer must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    UIBaseWindow hidden;
    hidden.setAttribute(Qt::WA_DeleteOnClose, false);
    // Hiding has to end the call just as closing does, though the window lives on.
    QTimer::singleShot(50, &hidden, &QWidget::hide);
    hidden.showModal(false, false);
    EXPECT_FALSE(hidden.isVisible());

    // Deleted while modal, with the parent that owns it: the call returns.
    auto* owner = new QWidget;
    auto* child = new UIBaseWindow(owner);
    // Makes the child a window of its own while the parent still owns it.
    child->setWindowFlag(Qt::Window);
    QPointer<UIBaseWindow> childGuard(child);
    // Takes the child along while its showModal() is still running. After the call only the guard
    // may be looked at, since both pointers dangle.
    QTimer::singleShot(50, owner, [owner] { delete owner; });
    child->showModal(false, false);
    EXPECT_TRUE(childGuard.isNull());
}

TEST(UIBaseWindow, CentresOnTheScreenOrTheParent)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    UIBaseWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(400, 300);
    window.centerWindow();
    EXPECT_EQ(window.pos(), QPoint(screen.x() + (screen.width() - 400) / 2, screen.y() + (screen.height() - 300) / 2));

    QWidget owner;
    owner.setGeometry(50, 60, 300, 200);
    owner.show();
    auto* child = new UIBaseWindow(&owner);
    // With these flags the child is a separate window, so its geometry is in screen coordinates
    // and not in the owner's.
    child->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    child->resize(100, 50);
    child->centerWindow();
    // x is 50 + (300 - 100) / 2 = 150, y is 60 + (200 - 50) / 2 = 135.
    EXPECT_EQ(child->geometry(), QRect(150, 135, 100, 50));
}
