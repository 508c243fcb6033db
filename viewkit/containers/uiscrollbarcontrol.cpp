/*
 * Passes the two picture paths straight to the handle and groove frames held in the base class's
 * private record; it adds no state itself.
 */
#include "uiscrollbarcontrol.h"

#include "uiframecontrol.h"
#include "uiinternalscrollbarcontrol_p.h"

UIScrollBarControl::UIScrollBarControl(QGraphicsItem* parent)
    : UIInternalScrollBarControl(parent)
{
}

UIScrollBarControl::~UIScrollBarControl() = default;

void UIScrollBarControl::setSliderImagePath(const QString& path)
{
    d_func()->slider->setImage(path);
}

void UIScrollBarControl::setBackgroundImagePath(const QString& path)
{
    d_func()->groove->setImage(path);
}
