/*
 * Keeps a shadow image lined up around a window. An event filter on the window drives follow(),
 * which either hides the shadow or places it by shadowGeometry() and shows it. A change of size
 * then reaches resizeEvent(), which stretches the single frame item over the whole view.
 */
#include "uiwindowshadow.h"

#include "uibasewindow.h"
#include "uiframecontrol.h"
#include "viewkittuning.h"
#include "windowsystem.h"

#include <QEvent>
#include <QGraphicsScene>
#include <QPointer>

class UIWindowShadowPrivate {
public:
    bool enabled = true;
    // The view owns the scene, and the scene owns the frame once it is added, so neither is
    // deleted by hand.
    QGraphicsScene* scene = nullptr;
    UIFrameControl* frame = nullptr;
    QPointer<UIBaseWindow> window;
};

UIWindowShadow::UIWindowShadow(UIBaseWindow* window)
    : QGraphicsView(window)
    , m_d(std::make_unique<UIWindowShadowPrivate>())
{
    m_d->window = window;
    setStyleSheet(QStringLiteral("background: transparent;border:0px"));
    setAttribute(Qt::WA_TranslucentBackground);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // On X11 a window takes input even where it is transparent, so the
    // shadow lets every press through to what lies below it.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                   | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);

    m_d->scene = new QGraphicsScene(this);
    setScene(m_d->scene);
    m_d->frame = new UIFrameControl(QStringLiteral(":/theme/gui_window_shadow.png"), FrameDrawer::NinePieces);
    m_d->frame->setDragFlag(UIControl::NotDrag);
    m_d->frame->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    m_d->scene->addItem(m_d->frame);

    if (window)
        window->installEventFilter(this);
}

UIWindowShadow::~UIWindowShadow()
{
    // The shadow is the window's child and may be destroyed along with it, when this pointer is
    // already null.
    if (m_d->window)
        m_d->window->removeEventFilter(this);
}

QRect UIWindowShadow::shadowGeometry() const
{
    if (!m_d->window)
        return QRect();
    // Grows the window by the margin on every side: were it 8, a 400x300 window at (100, 100)
    // would give 416x316 at (92, 92).
    const int margin = viewkit::tuning::windowShadowMargin;
    return m_d->window->geometry().adjusted(-margin, -margin, margin, margin);
}

void UIWindowShadow::follow()
{
    UIBaseWindow* window = m_d->window;
    if (!window || !m_d->enabled)
        return;
    if (window->isMinimized() || window->isMaximized()) {
        hide();
        windowsystem::moveWindowNow(this, QRect());
        return;
    }
    // The compositor is asked for at each followed event, so one that has started or ended is
    // noticed at the next.
    if (!window->isVisible() || !windowsystem::hasCompositor()) {
        hide();
        return;
    }
    windowsystem::moveWindowNow(this, shadowGeometry());
    show();
}

bool UIWindowShadow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_d->window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::WindowStateChange:
            follow();
            break;
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
    }
    return QGraphicsView::eventFilter(watched, event);
}

void UIWindowShadow::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // Scene coordinates match viewport pixels from (0, 0), so the frame fills the view without
    // scrolling.
    const QRectF area(QPointF(0, 0), QSizeF(viewport()->size()));
    setSceneRect(area);
    m_d->frame->setGeometry(area);
}
