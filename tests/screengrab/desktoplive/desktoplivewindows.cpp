/*
 * Sends a left click to a control's centre through its own scene, doing nothing without a control
 * or scene.
 */
#include "desktoplivewindows.h"

#include "sceneinput.h"
#include "uicontrol.h"

#include <QGraphicsScene>

namespace desktoplivetest {

void click(UIControl* control)
{
    if (!control || !control->scene())
        return;
    viewkittest::SceneInput input(*control->scene());
    input.click(viewkittest::SceneInput::centreOf(control));
}

} // namespace desktoplivetest
