#pragma once
// Private record of UIControl; every control with state of its own derives its
// record from this one and hands it to the protected constructor.

#include "uicontrol.h"

#include <QColor>
#include <QString>

class QGraphicsLinearLayout;

class VIEWKIT_EXPORT UIControlPrivate {
public:
    UIControlPrivate() = default;
    virtual ~UIControlPrivate();
    UIControlPrivate(const UIControlPrivate&) = delete;
    UIControlPrivate& operator=(const UIControlPrivate&) = delete;

    // The installed layout when the type says there is a linear one.
    QGraphicsLinearLayout* linearLayout() const;

    UIControl* q = nullptr;
    UIControl::DragFlag dragFlag = UIControl::DragWithParent;
    UIControl::LayoutType layoutType = UIControl::None;
    QString xmlPath;
    QColor backgroundColor = QColor(0, 0, 0, 0);
    QString toolTip;
};
