/*
 * Makes an item that paints nothing, takes no mouse buttons or hover events, and asks for spare
 * room both ways through its expanding policy; a static object pairs its name with its creator.
 */
#include "uispacercontrol.h"

TypeElement<UIControlCreator> UISpacerControl::s_creatorUISpacerControl(L"UISpacerControl",
                                                                        &UISpacerControl::creatorOfUISpacerControl);

UISpacerControl::UISpacerControl(QGraphicsItem* parent)
    : UIControl(parent)
{
    setFlag(QGraphicsItem::ItemHasNoContents);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

UISpacerControl::~UISpacerControl() = default;

UIControl* UISpacerControl::creatorOfUISpacerControl(UIControl* parent)
{
    return new UISpacerControl(parent);
}
