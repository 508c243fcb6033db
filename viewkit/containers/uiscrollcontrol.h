/*
 * Declares a thin subclass whose only additions are a static creator function and the static
 * object pairing it with a name.
 */
#pragma once
// The vertically scrolling container of layout files.

#include "uiinternalscrollcontrol.h"

class VIEWKIT_EXPORT UIScrollControl : public UIInternalScrollControl {
    Q_OBJECT

public:
    explicit UIScrollControl(QGraphicsItem* parent = nullptr);
    ~UIScrollControl() override;

    static UIControl* creatorOfUIScrollControl(UIControl* parent);

    static TypeElement<UIControlCreator> s_creatorUIScrollControl;
};
