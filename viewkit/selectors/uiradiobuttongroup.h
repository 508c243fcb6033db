#pragma once
// Makes the radio buttons below it mutually exclusive and tells which one
// was selected. It holds them through guarded pointers, each once; a button
// that is removed or destroyed drops out.

#include "uicontrol.h"

class UIRadioButtonControl;
class UIRadioButtonGroupPrivate;

class VIEWKIT_EXPORT UIRadioButtonGroup : public UIControl {
    Q_OBJECT

public:
    explicit UIRadioButtonGroup(QGraphicsItem* parent = nullptr);
    ~UIRadioButtonGroup() override;

    static UIControl* creatorOfUIRadioButtonGroup(UIControl* parent);

    void addItem(UIControl* control) override;
    // The buttons the group manages, in the order they joined.
    QList<UIRadioButtonControl*> buttons() const;

    static TypeElement<UIControlCreator> s_creatorUIRadioButtonGroup;

Q_SIGNALS:
    void radioSelected(UIRadioButtonControl* button);

protected:
    // Takes in every radio button below the group, however deep.
    void ui_setup() override;
    void childEvent(QChildEvent* event) override;

private Q_SLOTS:
    void onRadionButtonStateChanged(bool bSelected);

private:
    UI_DECLARE_PRIVATE(UIRadioButtonGroup)
    void _addRadioButton(UIRadioButtonControl* button);
    void _initChildrenSignal(QObject* object);
    void _initChildItems(QGraphicsItem* item);
};
