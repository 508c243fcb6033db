#pragma once
// The empty stretch that pushes its neighbours apart in a linear layout.

#include "uicontrol.h"

class VIEWKIT_EXPORT UISpacerControl : public UIControl {
    Q_OBJECT

public:
    explicit UISpacerControl(QGraphicsItem* parent = nullptr);
    ~UISpacerControl() override;

    static UIControl* creatorOfUISpacerControl(UIControl* parent);

    static TypeElement<UIControlCreator> s_creatorUISpacerControl;
};
