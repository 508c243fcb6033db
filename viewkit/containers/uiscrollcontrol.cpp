/*
 * Gives the inherited scrolling control a name and a static creator function, paired in one static
 * object, and adds no scrolling behaviour of its own.
 */
#include "uiscrollcontrol.h"

TypeElement<UIControlCreator> UIScrollControl::s_creatorUIScrollControl(L"UIScrollControl",
                                                                        &UIScrollControl::creatorOfUIScrollControl);

UIScrollControl::UIScrollControl(QGraphicsItem* parent)
    : UIInternalScrollControl(parent)
{
}

UIScrollControl::~UIScrollControl() = default;

UIControl* UIScrollControl::creatorOfUIScrollControl(UIControl* parent)
{
    return new UIScrollControl(parent);
}
