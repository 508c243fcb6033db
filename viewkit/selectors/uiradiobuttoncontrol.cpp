/*
 * Turns the check box base into a radio button by swapping in the radio picture and making a click
 * or Space select without ever toggling back.
 */
#include "uiradiobuttoncontrol.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

TypeElement<UIControlCreator> UIRadioButtonControl::s_creatorUIRadioButtonControl(
    L"UIRadioButtonControl", &UIRadioButtonControl::creatorOfUIRadioButtonControl);

UIRadioButtonControl::UIRadioButtonControl(QGraphicsItem* parent)
    : UICheckBoxControl(parent)
{
    setAllImages(QStringLiteral(":/theme/gui_radiobox.png"));
}

UIRadioButtonControl::~UIRadioButtonControl() = default;

UIControl* UIRadioButtonControl::creatorOfUIRadioButtonControl(UIControl* parent)
{
    return new UIRadioButtonControl(parent);
}

void UIRadioButtonControl::selectByUser()
{
    // A checked or partially checked button is left alone, so repeated clicks change nothing and
    // emit no further stateChanged.
    if (checkState() == Qt::Unchecked)
        setCheckState(Qt::Checked);
}

void UIRadioButtonControl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space)
        selectByUser();
    else
        UICheckBoxControl::keyPressEvent(event);
}

void UIRadioButtonControl::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Letting go outside the button cancels the click.
    if (event->button() != Qt::LeftButton || !isEnabled() || !rect().contains(event->pos()))
        return;
    selectByUser();
}
