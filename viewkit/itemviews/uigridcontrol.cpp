/*
 * Adds a creation function to the internal grid, passing the parent through.
 */
#include "uigridcontrol.h"

UIGridControl::UIGridControl(QGraphicsItem* parent)
    : UIInternalGridControl(parent)
{
}

UIGridControl::~UIGridControl() = default;

UIControl* UIGridControl::creatorOfUIGridControl(UIControl* parent)
{
    return new UIGridControl(parent);
}
