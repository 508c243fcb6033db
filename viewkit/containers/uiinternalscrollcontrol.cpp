#include "uiinternalscrollcontrol.h"

#include <QGraphicsLayout>

UIInternalScrollControl::UIInternalScrollControl(QGraphicsItem* parent)
    : UIScrollAreaControl(parent)
{
}

UIInternalScrollControl::~UIInternalScrollControl() = default;

void UIInternalScrollControl::setLayout(QGraphicsLayout* layout)
{
    UIControl* content = contentWidget();
    if (!content) {
        delete layout;
        return;
    }
    // Setting the type makes a layout of that kind; the given one replaces it.
    content->setLayout(layoutType());
    content->setLayout(layout);
}

QGraphicsLayout* UIInternalScrollControl::layout() const
{
    const UIControl* content = contentWidget();
    return content ? content->layout() : nullptr;
}
