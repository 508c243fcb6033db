/*
 * Runs a frameless window as a graphics view whose scene holds a root control with a background
 * picture and, above it, the content; a resize stretches all three to the window. A left press is
 * hit-tested against the resize border and then the controls, and on a frame area it arms a drag.
 * The first move hands that drag to the window system or, if refused, carries it out here, and the
 * release ends it. Modal display blocks in a nested event loop that closing, hiding or destroying
 * the window ends. Drag, modal and restore state live in the private record, which the event
 * handlers share.
 */
#include "uibasewindow.h"

#include "uibasewindow_p.h"
#include "uicontrol.h"
#include "uiframecontrol.h"
#include "uiwindowshadow.h"
#include "viewkittuning.h"
#include "windowplacement.h"
#include "windowsystem.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPolygon>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <limits>

TypeElement<UIBaseWindowCreator> UIBaseWindow::s_creatorUIBaseWindow(L"UIBaseWindow",
                                                                     &UIBaseWindow::creatorOfUIBaseWindow);

namespace {

const QString kOpaqueStyle = QStringLiteral("QGraphicsView { border-style: none; }");
const QString kTranslucentStyle = QStringLiteral("QGraphicsView { border-style: none; background: transparent}");

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    // Corners go first: the single-edge test further down would match them too and show a straight
    // arrow.
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

// A root control that fills the window and answers Drag.
void makeRoot(UIControl* root)
{
    // Controls that answer DragWithParent pass the question up to a root like this one, so empty
    // parts of the content drag the window.
    root->setDragFlag(UIControl::Drag);
    root->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const qreal largest = std::numeric_limits<qreal>::max();
    root->setPreferredSize(largest, largest);
}

} // namespace

UIBaseWindowPrivate::~UIBaseWindowPrivate() = default;

UIBaseWindow::UIBaseWindow(QWidget* parent)
    : QGraphicsView(parent)
    , m_d(new UIBaseWindowPrivate)
{
    init();
}

// For derived windows that bring a larger record. The window takes ownership of d, so it must come
// from new. init runs before the derived constructor's body, so virtual calls made during it do
// not reach the derived class.
UIBaseWindow::UIBaseWindow(UIBaseWindowPrivate& d, QWidget* parent)
    : QGraphicsView(parent)
    , m_d(&d)
{
    init();
}

UIBaseWindow::~UIBaseWindow()
{
    // A modal window deleted without being closed (or with its parent) must
    // not leave its caller blocked in showModal.
    endModalLoop();
    // The shadow watches this window; it goes first.
    delete m_d->shadow;
}

void UIBaseWindow::init()
{
    UIBaseWindowPrivate* d = m_d.get();
    d->q = this;
    d->scene = new QGraphicsScene(this);
    setScene(d->scene);

    d->realRoot = new UIControl;
    // Each control here gets two parents: an item parent or scene, which places and paints it, and
    // a QObject parent, which puts it in the object tree.
    d->scene->addItem(d->realRoot);
    d->realRoot->setParent(d->scene);
    d->realRoot->setDragFlag(UIControl::Drag);
    d->realRoot->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    d->realRoot->setBackgroundColor(d->backgroundColor);

    d->backgroundFrame = new UIFrameControl(d->realRoot);
    d->backgroundFrame->setParent(d->realRoot);
    makeRoot(d->backgroundFrame);

    // Made after the background frame, so as a later sibling it is painted over the picture and is
    // found first by itemAt.
    d->contentRoot = new UIControl(d->realRoot);
    d->contentRoot->setParent(d->realRoot);
    makeRoot(d->contentRoot);
    d->contentRoot->setLayout(UIControl::VBox);

    setStyleSheet(kOpaqueStyle);
    // Window and viewport coordinates must agree for the hit test.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Closing destroys the window, so it must be created with new, and a pointer to it must not be
    // used after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    // Without tracking, moves arrive only while a button is down, and the resize cursors could not
    // appear on hover.
    viewport()->setMouseTracking(true);
    setEnableWindowShadow(true);
}

UIBaseWindow* UIBaseWindow::creatorOfUIBaseWindow(UIBaseWindow* parent)
{
    return new UIBaseWindow(parent);
}

UIControl* UIBaseWindow::rootContainter() const
{
    return m_d->contentRoot;
}

UIControl* UIBaseWindow::realRootContainter() const
{
    return m_d->realRoot;
}

QSize UIBaseWindow::fixSize() const
{
    return minimumSize();
}

// Equal minimum and maximum are also what marks the window as fixed: borderWidth then returns 0
// and the edges stop answering as resize areas.
void UIBaseWindow::setFixSize(const QSize& size)
{
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);
}

QSize UIBaseWindow::defaultSize() const
{
    return m_d->defaultSize;
}

void UIBaseWindow::setDefaultSize(const QSize& size)
{
    m_d->defaultSize = size;
    resize(size);
}

QString UIBaseWindow::windowIcon() const
{
    return m_d->windowIcon;
}

void UIBaseWindow::setWindowIcon(const QString& path)
{
    m_d->windowIcon = path;
    QWidget::setWindowIcon(QIcon(path));
}

bool UIBaseWindow::backgroundTranslucent() const
{
    return m_d->backgroundColor.alpha() == 0;
}

void UIBaseWindow::setBackgroundTranslucent(bool on)
{
    setStyleSheet(kTranslucentStyle);
    // Without a compositor a translucent X11 window paints black, so the
    // attribute waits for one; the background colour still says translucent.
    setAttribute(Qt::WA_TranslucentBackground, on && windowsystem::hasCompositor());
    // Comes after the attribute, which setBackgroundColor reads to choose what to paint. With no
    // compositor, turning translucency on stores alpha 0, so backgroundTranslucent() is true,
    // while the root still paints with alpha 255.
    QColor color = m_d->backgroundColor;
    color.setAlpha(on ? 0 : 255);
    setBackgroundColor(color);
}

QColor UIBaseWindow::backgroundColor() const
{
    return m_d->backgroundColor;
}

void UIBaseWindow::setBackgroundColor(const QColor& color)
{
    m_d->backgroundColor = color;
    // An opaque window shows black where nothing paints, so the root paints
    // the colour opaque until the window really is translucent.
    QColor painted = color;
    if (!testAttribute(Qt::WA_TranslucentBackground))
        painted.setAlpha(255);
    m_d->realRoot->setBackgroundColor(painted);
}

bool UIBaseWindow::roundCorner() const
{
    return m_d->roundCorner;
}

void UIBaseWindow::setRoundCorner(bool on)
{
    // Takes effect at the next resize, where the mask is set or cleared.
    m_d->roundCorner = on;
}

bool UIBaseWindow::enableWindowShadow() const
{
    return !m_d->shadow.isNull();
}

void UIBaseWindow::setEnableWindowShadow(bool on)
{
    if (on && !m_d->shadow)
        m_d->shadow = new UIWindowShadow(this);
    else if (!on && m_d->shadow)
        delete m_d->shadow;
}

QString UIBaseWindow::backgroundImage() const
{
    return m_d->backgroundFrame->imagePath();
}

void UIBaseWindow::setBackgroundImage(const QString& path)
{
    m_d->backgroundFrame->setImage(path);
}

int UIBaseWindow::borderWidth() const
{
    // One free direction is enough for a border on all four sides; a drag in the fixed direction
    // is then held by the size limits in resizedGeometry.
    return minimumSize() != maximumSize() ? viewkit::tuning::frameBorderWidth : 0;
}

HitArea UIBaseWindow::nonClientHitTest(const QPoint& pos) const
{
    // A window embedded in another widget has no frame of its own.
    if (!isWindow())
        return HitArea::Client;
    // The border is asked first, so it wins over controls lying under it. The caption height is 0
    // because dragging areas come from the controls: Caption is returned by controlHitTest, not by
    // the frame test.
    const HitArea area = frameHitTest(size(), borderWidth(), 0, isMaximized(), pos);
    return area == HitArea::Client ? controlHitTest(pos) : area;
}

HitArea UIBaseWindow::controlHitTest(const QPoint& pos) const
{
    // A real widget placed over the view handles its own mouse input, so it counts as client area.
    const QWidget* child = childAt(pos);
    if (child && child != viewport())
        return HitArea::Client;
    UIControl* control = nullptr;
    // Text and picture items belong to the control around them, so the search climbs from the
    // topmost item to the nearest UIControl.
    for (QGraphicsItem* item = itemAt(viewport()->mapFrom(this, pos)); item && !control; item = item->parentItem()) {
        if (item->isWidget())
            control = qobject_cast<UIControl*>(static_cast<QGraphicsWidget*>(item));
    }
    while (control) {
        switch (control->hitTestOnMe(QPointF(pos))) {
        case UIControl::Drag:
            return HitArea::Caption;
        case UIControl::NotDrag:
            return HitArea::Client;
        // The break leaves the switch, and the loop asks the parent next. It ends at a control
        // that answers Drag or NotDrag, or as Client when no parent control is left. A new flag
        // value would need its own return or step here, or the loop would not end.
        case UIControl::DragWithParent:
            control = qobject_cast<UIControl*>(control->parentWidget());
            break;
        }
    }
    return HitArea::Client;
}

void UIBaseWindow::nonClientPressed(HitArea)
{
}

bool UIBaseWindow::beginFrameDrag(QMouseEvent* event)
{
    UIBaseWindowPrivate* d = m_d.get();
    // Whatever the last press began has ended: the window system may have
    // had the release.
    d->frameDrag = UIBaseWindowPrivate::FrameDrag::None;
    if (event->button() != Qt::LeftButton)
        return false;
    const HitArea area = nonClientHitTest(viewport()->mapTo(this, event->position().toPoint()));
    if (area == HitArea::Client)
        return false;
    nonClientPressed(area);

    // This only arms the drag; the window system is asked at the first move, so a plain click on a
    // draggable area starts no move.
    d->frameDrag = UIBaseWindowPrivate::FrameDrag::Pressed;
    d->dragEdges = edgesOf(area);
    // Both starting values stay fixed for the whole drag. Later moves are measured from them, so
    // clamping at a size limit loses nothing when the pointer comes back.
    d->dragStartGlobal = event->globalPosition().toPoint();
    d->dragStartGeometry = geometry();
    event->accept();
    return true;
}

void UIBaseWindow::startFrameDrag()
{
    UIBaseWindowPrivate* d = m_d.get();
    QWindow* handle = windowHandle();
    using FrameDrag = UIBaseWindowPrivate::FrameDrag;
    // No edges means the press was on a draggable area, so the window moves instead of resizing.
    // Each branch leaves the Pressed state, so this runs once per press. A maximised window that
    // the system will not move stays put, and its drag ends here.
    if (d->dragEdges)
        d->frameDrag = handle && handle->startSystemResize(d->dragEdges) ? FrameDrag::System : FrameDrag::Resize;
    else if (handle && handle->startSystemMove())
        d->frameDrag = FrameDrag::System;
    else
        d->frameDrag = isMaximized() ? FrameDrag::None : FrameDrag::Move;
}

void UIBaseWindow::updateEdgeCursor(const QPoint& pos)
{
    UIBaseWindowPrivate* d = m_d.get();
    const Qt::Edges edges =
        isWindow() ? edgesOf(frameHitTest(size(), borderWidth(), 0, isMaximized(), pos)) : Qt::Edges();
    if (edges) {
        viewport()->setCursor(cursorFor(edges));
        d->edgeCursorShown = true;
    }
}

void UIBaseWindow::mousePressEvent(QMouseEvent* event)
{
    if (!beginFrameDrag(event))
        QGraphicsView::mousePressEvent(event);
}

// Qt sends this in place of the second press, so without it a quick second press could not start a
// drag.
void UIBaseWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!beginFrameDrag(event))
        QGraphicsView::mouseDoubleClickEvent(event);
}

void UIBaseWindow::mouseMoveEvent(QMouseEvent* event)
{
    UIBaseWindowPrivate* d = m_d.get();
    using FrameDrag = UIBaseWindowPrivate::FrameDrag;
    if (d->frameDrag != FrameDrag::None) {
        // The release went elsewhere, for example to the window manager. The stale drag ends and
        // this move is handled as an ordinary one.
        if (!(event->buttons() & Qt::LeftButton)) {
            d->frameDrag = FrameDrag::None;
        } else {
            if (d->frameDrag == FrameDrag::Pressed)
                startFrameDrag();
            // The total distance since the press, not since the last move: pressed at 500,300 and
            // now at 520,310, a window that began at 100,100 goes to 120,110. In the System state
            // the move is just swallowed.
            const QPoint delta = event->globalPosition().toPoint() - d->dragStartGlobal;
            if (d->frameDrag == FrameDrag::Move)
                move(d->dragStartGeometry.topLeft() + delta);
            else if (d->frameDrag == FrameDrag::Resize)
                setGeometry(resizedGeometry(d->dragStartGeometry, d->dragEdges, delta, minimumSize(), maximumSize()));
            event->accept();
            return;
        }
    }
    // Our edge cursor gives way first, so the view can show the cursor of
    // the item under the mouse; over a border ours wins again.
    if (d->edgeCursorShown) {
        viewport()->unsetCursor();
        d->edgeCursorShown = false;
    }
    QGraphicsView::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton)
        updateEdgeCursor(viewport()->mapTo(this, event->position().toPoint()));
}

void UIBaseWindow::mouseReleaseEvent(QMouseEvent* event)
{
    UIBaseWindowPrivate* d = m_d.get();
    if (d->frameDrag != UIBaseWindowPrivate::FrameDrag::None && event->button() == Qt::LeftButton) {
        // The release reached us, so the button was up before the window
        // manager took the pointer for its move: it would wait for a release
        // that has passed, and the window would follow the pointer until the
        // next click.
        if (d->frameDrag == UIBaseWindowPrivate::FrameDrag::System)
            windowsystem::cancelSystemMoveResize(this);
        d->frameDrag = UIBaseWindowPrivate::FrameDrag::None;
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void UIBaseWindow::showActive()
{
    if (isMinimized())
        showNormal();
    else
        show();
    activateWindow();
    raise();
}

void UIBaseWindow::showNoActive()
{
    setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    // The attribute stays set, so a later plain show does not activate the window either;
    // showActive still does, as it asks for activation itself.
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
}

void UIBaseWindow::showModal(bool activate, bool center)
{
    showModalAsync(activate, center);
    // The loop lives on this stack frame and endModalLoop reaches it through the record. The
    // window may already be destroyed when exec returns, so no member may be used after it.
    QEventLoop loop;
    m_d->modalLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
}

void UIBaseWindow::showModalAsync(bool activate, bool center)
{
    // Must come before show: a change of modality on a visible window has no effect until it is
    // hidden and shown again.
    setWindowModality(Qt::WindowModal);
    if (center)
        centerWindow();
    show();
    if (activate)
        activateWindow();
}

void UIBaseWindow::centerWindow()
{
    if (parentWidget())
        centerWindowInParent();
    else
        centerWindowInScreen();
}

void UIBaseWindow::centerWindowInParent()
{
    const QWidget* owner = parentWidget();
    if (!owner) {
        centerWindowInScreen();
        return;
    }
    const QRect area(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    moveCentredIn(area);
}

void UIBaseWindow::centerWindowInScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    moveCentredIn(screen->geometry());
}

void UIBaseWindow::moveCentredIn(const QRect& area)
{
    // A 400x300 window in a 1920x1080 area at 0,0 lands at 760,390. One larger than the area gets
    // a negative offset and sticks out equally on both sides.
    const QRect centred(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2, width(),
                        height());
    // Clear of the windows the program keeps on top, while any shows.
    move(isWindow() ? windowplacement::clearOf(this, centred).topLeft() : centred.topLeft());
}

void UIBaseWindow::make_ui_setup()
{
    // An owned window becomes a top-level tool window without minimise and maximise buttons,
    // unless it is marked as a SubWindow. setWindowFlags hides a window that is already showing,
    // so this belongs before the first show.
    if (parentWidget() && windowType() != Qt::SubWindow)
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    ui_setup();
}

void UIBaseWindow::ui_setup()
{
}

void UIBaseWindow::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    UIBaseWindowPrivate* d = m_d.get();
    const int w = event->size().width();
    const int h = event->size().height();
    if (d->roundCorner) {
        // Cuts a two-pixel triangle off each corner. The mask is tied to the size, so it is
        // rebuilt on every resize.
        const QPolygon octagon({QPoint(0, 2), QPoint(2, 0), QPoint(w - 2, 0), QPoint(w, 2), QPoint(w, h - 2),
                                QPoint(w - 2, h), QPoint(2, h), QPoint(0, h - 2)});
        setMask(QRegion(octagon, Qt::WindingFill));
        d->cornerMaskSet = true;
    } else if (d->cornerMaskSet) {
        // Reached only if this method set the mask, so a mask set by other code is left alone.
        clearMask();
        d->cornerMaskSet = false;
    }
    const QRectF area(0, 0, w, h);
    // Scene and window coordinates now agree one to one, which controlHitTest relies on when it
    // hands a window position to the controls.
    d->scene->setSceneRect(area);
    d->realRoot->setGeometry(area);
    d->backgroundFrame->setGeometry(area);
    d->contentRoot->setGeometry(area);
}

void UIBaseWindow::endModalLoop()
{
    if (QEventLoop* loop = m_d->modalLoop) {
        // Cleared before the exit, so repeated calls do nothing: one close can come here from
        // closeEvent, hideEvent and the destructor. exit only asks the loop to stop; showModal
        // goes on once control is back in it.
        m_d->modalLoop = nullptr;
        loop->exit(0);
    }
}

void UIBaseWindow::closeEvent(QCloseEvent* event)
{
    endModalLoop();
    QGraphicsView::closeEvent(event);
}

void UIBaseWindow::hideEvent(QHideEvent* event)
{
    QGraphicsView::hideEvent(event);
    // A modal window hidden instead of closed must not block its caller for
    // good; a minimise (a spontaneous hide) keeps the loop running.
    if (!event->spontaneous())
        endModalLoop();
}

void UIBaseWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        placeForState(static_cast<QWindowStateChangeEvent*>(event)->oldState());
        // A translucent window back in its normal state gets an extra update request, at low
        // priority so that events already queued go first.
        if (windowState() == Qt::WindowNoState && testAttribute(Qt::WA_TranslucentBackground))
            QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
    QGraphicsView::changeEvent(event);
}

void UIBaseWindow::placeForState(Qt::WindowStates oldState)
{
    if (!isWindow() || windowsystem::windowManagerPlacesWindows())
        return;
    // Without a window manager a maximised window stays where it was: it
    // fills the work area itself, and goes back from there. The native
    // window is moved, since moving the widget would end its maximised state.
    UIBaseWindowPrivate* d = m_d.get();
    // The old state still counts as maximised when the window is minimised from there or comes
    // back to it, so neither step overwrites the saved geometry.
    const bool wasMaximized = oldState & Qt::WindowMaximized;
    QWindow* handle = windowHandle();
    if (isMaximized() && !wasMaximized) {
        d->restoreGeometry = normalGeometry();
        const QRect area = windowsystem::workArea(this);
        // The maximum size still holds: a work area of 1920x1040 with a maximum of 1600x1200 gives
        // 1600x1040 at the area's top left.
        if (handle && area.isValid())
            handle->setGeometry(QRect(area.topLeft(), area.size().boundedTo(maximumSize())));
    } else if (wasMaximized && windowState() == Qt::WindowNoState && d->restoreGeometry.isValid()) {
        setGeometry(d->restoreGeometry);
        // An invalid rectangle means nothing is saved, so one saved geometry is used for one
        // return.
        d->restoreGeometry = QRect();
    }
}

// Left empty on purpose of the override: the base version would paint the foreground brush or the
// scene's own foreground over the controls.
void UIBaseWindow::drawForeground(QPainter*, const QRectF&)
{
}
