#include "uitooltip.h"

#include "uiclock.h"
#include "uicontrol.h"
#include "uitooltipview.h"
#include "viewkittuning.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QList>
#include <QPointer>

class UIToolTipPrivate {
public:
    QList<QPointer<UIControl>> attached;
    std::unique_ptr<UITimer> showTimer;
    std::unique_ptr<UIToolTipView> view;
    QPointer<UIControl> hovered;
};

namespace {

UIToolTip* s_instance = nullptr;

} // namespace

// The tooltip hears of an attached control's hovers through this invisible
// child, which filters the control's scene events: they pass it before the
// scene drops those of a disabled control, whose tooltip is often what says
// why it is disabled. It goes with its control, into whatever scene the
// control is put.
class UIToolTipHoverFilter : public QGraphicsItem {
public:
    UIToolTipHoverFilter(UIControl* control, UIToolTip* toolTip) : QGraphicsItem(control), m_toolTip(toolTip)
    {
        setFlag(ItemHasNoContents);
        hide();
        watchScene();
    }

    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override
    {
        if (change == ItemSceneHasChanged)
            watchScene();
        return QGraphicsItem::itemChange(change, value);
    }

    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override
    {
        if (!m_toolTip)
            return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::GraphicsSceneHoverEnter || type == QEvent::GraphicsSceneHoverLeave)
            m_toolTip->hoverChanged(static_cast<UIControl*>(watched), type == QEvent::GraphicsSceneHoverEnter);
        return false;
    }

private:
    void watchScene()
    {
        if (scene() && parentItem())
            parentItem()->installSceneEventFilter(this);
    }

    QPointer<UIToolTip> m_toolTip;
};

namespace {

// Runs while the application object still has its widgets: the tooltip's
// top-level view must go before the window system does.
void destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

} // namespace

UIToolTip* toolTipInstance()
{
    if (!s_instance && qApp) {
        s_instance = new UIToolTip;
        qAddPostRoutine(destroyInstance);
    }
    return s_instance;
}

UIToolTip::UIToolTip(QObject* parent)
    : QObject(parent)
    , m_d(new UIToolTipPrivate)
{
    m_d->view = std::make_unique<UIToolTipView>();
    setClock(qtClock());
}

// The controls' hover filters hold the tooltip by a guarded pointer.
UIToolTip::~UIToolTip() = default;

UIToolTipView* UIToolTip::view() const
{
    return m_d->view.get();
}

void UIToolTip::setClock(UIClock& clock)
{
    const bool running = m_d->showTimer && m_d->showTimer->isActive();
    m_d->showTimer =
        clock.makeTimer(this, viewkit::tuning::toolTipShowDelayMs, false, [this] { on_showTimer_timeout(); });
    if (running)
        m_d->showTimer->start();
    m_d->view->setClock(clock);
}

void UIToolTip::attachWidget(UIControl* control)
{
    if (!control || m_d->attached.contains(control))
        return;
    m_d->attached.append(control);
    control->setAcceptHoverEvents(true);
    new UIToolTipHoverFilter(control, this);
    connect(control, &QObject::destroyed, this, &UIToolTip::on_targetWidget_destroyed);
}

void UIToolTip::detatchWidget(UIControl* control)
{
    if (!control || !m_d->attached.contains(control))
        return;
    for (QGraphicsItem* child : control->childItems()) {
        if (auto* filter = dynamic_cast<UIToolTipHoverFilter*>(child)) {
            control->removeSceneEventFilter(filter);
            delete filter;
        }
    }
    disconnect(control, nullptr, this, nullptr);
    m_d->attached.removeAll(control);
    if (m_d->hovered == control)
        m_d->hovered = nullptr;
}

void UIToolTip::on_targetWidget_destroyed(QObject*)
{
    m_d->attached.removeAll(QPointer<UIControl>());
}

void UIToolTip::on_showTimer_timeout()
{
    UIControl* control = m_d->hovered;
    if (!control || !UIToolTipView::underCursor(control))
        return;
    const QString text = control->toolTip();
    if (text.trimmed().isEmpty())
        return;
    m_d->view->showText(text, control, QCursor::pos() + QPoint(0, 20));
}

void UIToolTip::hoverChanged(UIControl* control, bool entered)
{
    if (entered) {
        m_d->hovered = control;
        m_d->showTimer->start();
    } else {
        m_d->hovered = nullptr;
        m_d->view->hide();
    }
}
