/*
 * Keeps the cell size, paddings and spacing that UIGridContainer lays out with, preset to usable
 * values so that a layout works before a setter is called.
 */
#pragma once
// Private record of UIGridContainer.

#include "uiabstractitemcontainer_p.h"
#include "uigridcontainer.h"
#include "uiinternalgridcontrol.h"

class VIEWKIT_EXPORT UIGridContainerPrivate : public UIAbstractItemContainerPrivate {
public:
    int paddingLeft = 5;
    int paddingTop = 10;
    int paddingRight = 5;
    int paddingBottom = 10;
    int spacing = 5;
    QSizeF itemSize = QSizeF(60, 60);
    int spacingExpand = UIInternalGridControl::SpacingExpandHorizonal | UIInternalGridControl::SpacingExpandVertical;
};
