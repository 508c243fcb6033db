/*
 * Does nothing by default: states and mouse events are ignored, so a subclass overrides just what
 * it needs.
 */
#include "guitextobjectitem.h"

GuiTextObjectItem::~GuiTextObjectItem() = default;

QString GuiTextObjectItem::gifName() const
{
    // An empty name makes updateAnimations pass over the item.
    return QString();
}

void GuiTextObjectItem::setState(GuiTextEditGraphicsAbstractState*) {}
void GuiTextObjectItem::mousePressEvent(QMouseEvent*, int) {}
void GuiTextObjectItem::mouseMoveEvent(QMouseEvent*, int) {}
void GuiTextObjectItem::mouseReleaseEvent(QMouseEvent*, int) {}
void GuiTextObjectItem::hoverEnterEvent(QMouseEvent*, int) {}
void GuiTextObjectItem::hoverLeaveEvent(QMouseEvent*, int) {}
