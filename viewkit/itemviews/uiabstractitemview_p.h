#pragma once
// Private record of UIAbstractItemView; the list and grid derive theirs from it.

#include "uiabstractitemview.h"
#include "uiscrollareacontrol_p.h"

#include <QPointer>
#include <QStandardItemModel>

class VIEWKIT_EXPORT UIAbstractItemViewPrivate : public UIScrollAreaControlPrivate {
public:
    QPointer<QStandardItemModel> model;
};
