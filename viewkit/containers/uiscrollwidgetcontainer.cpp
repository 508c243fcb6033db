/*
 * Resizes the control on a layout request before the base class handles the event; without a
 * layout the size is left as it is.
 */
#include "uiscrollwidgetcontainer.h"

#include <QEvent>
#include <QGraphicsLayout>

UIScrollWidgetContainer::UIScrollWidgetContainer(QGraphicsItem* parent)
    : UIControl(parent)
{
}

UIScrollWidgetContainer::~UIScrollWidgetContainer() = default;

bool UIScrollWidgetContainer::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        if (QGraphicsLayout* own = layout())
            resize(size().width(), own->effectiveSizeHint(Qt::PreferredSize).height());
    }
    return UIControl::event(event);
}
