#pragma once
// A check box with the radio picture that a click or Space only selects:
// a selected radio button is turned off by its group, never by the user.

#include "uicheckboxcontrol.h"

class VIEWKIT_EXPORT UIRadioButtonControl : public UICheckBoxControl {
    Q_OBJECT

public:
    explicit UIRadioButtonControl(QGraphicsItem* parent = nullptr);
    ~UIRadioButtonControl() override;

    static UIControl* creatorOfUIRadioButtonControl(UIControl* parent);

    static TypeElement<UIControlCreator> s_creatorUIRadioButtonControl;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void selectByUser();
};
