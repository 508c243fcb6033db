/*
 * Ties the name "UIListControl" to a function that creates the control under a given parent; all
 * list behaviour is inherited from UIInternalListControl.
 */
#include "uilistcontrol.h"

TypeElement<UIControlCreator> UIListControl::s_creatorUIListControl(L"UIListControl",
                                                                    &UIListControl::creatorOfUIListControl);

UIListControl::UIListControl(QGraphicsItem* parent)
    : UIInternalListControl(parent)
{
}

UIListControl::~UIListControl() = default;

UIControl* UIListControl::creatorOfUIListControl(UIControl* parent)
{
    return new UIListControl(parent);
}
