/*
 * Adds to UIInternalListControl just a constructor, a destructor and the static pair of name and
 * creator function.
 */
#pragma once
// The list of layout files: "UIListControl".

#include "uiinternallistcontrol.h"

class VIEWKIT_EXPORT UIListControl : public UIInternalListControl {
    Q_OBJECT

public:
    explicit UIListControl(QGraphicsItem* parent = nullptr);
    ~UIListControl() override;

    static UIControl* creatorOfUIListControl(UIControl* parent);

    static TypeElement<UIControlCreator> s_creatorUIListControl;
};
