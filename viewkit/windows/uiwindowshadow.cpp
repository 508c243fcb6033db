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
    QGraphicsScene* scene = nullptr;
    UIFrameControl* frame = nullptr;
    QPointer<UIBaseWindow> window;
};

UIWindowShadow::UIWindowShadow(UIBaseWindow* window)
    : QGraphicsView(window)
    , d(new UIWindowShadowPrivate)
{
    d->window = window;
    setStyleSheet(QStringLiteral("background: transparent;border:0px"));
    setAttribute(Qt::WA_TranslucentBackground);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // On X11 a window takes input even where it is transparent, so the
    // shadow lets every press through to what lies below it.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                   | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);

    d->scene = new QGraphicsScene(this);
    setScene(d->scene);
    d->frame = new UIFrameControl(QStringLiteral(":/theme/gui_window_shadow.png"), FrameDrawer::NinePieces);
    d->frame->setDragFlag(UIControl::NotDrag);
    d->frame->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    d->scene->addItem(d->frame);

    if (window)
        window->installEventFilter(this);
}

UIWindowShadow::~UIWindowShadow()
{
    if (d->window)
        d->window->removeEventFilter(this);
}

QRect UIWindowShadow::shadowGeometry() const
{
    if (!d->window)
        return QRect();
    const int margin = viewkittuning::windowShadowMargin;
    return d->window->geometry().adjusted(-margin, -margin, margin, margin);
}

void UIWindowShadow::follow()
{
    UIBaseWindow* window = d->window;
    if (!window || !d->enabled)
        return;
    if (window->isMinimized() || window->isMaximized()) {
        hide();
        windowsystem::moveWindowNow(this, QRect());
        return;
    }
    if (!window->isVisible() || !windowsystem::hasCompositor()) {
        hide();
        return;
    }
    windowsystem::moveWindowNow(this, shadowGeometry());
    show();
}

bool UIWindowShadow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == d->window) {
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
    const QRectF area(QPointF(0, 0), QSizeF(viewport()->size()));
    setSceneRect(area);
    d->frame->setGeometry(area);
}
