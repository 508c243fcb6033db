#pragma once
// The desktop-live windows built from their layouts as the manager builds
// them, and clicks on their controls through the window's own scene.

#include "uibasewindow.h"
#include "xmluibuilder.h"

#include <QString>

class UIControl;

namespace desktoplivetest {

template <typename Window>
Window* buildWindow(const QString& layout)
{
    UIBaseWindow* built = XmlUIBuilder::createFromFile(layout, static_cast<UIBaseWindow*>(nullptr));
    auto* window = qobject_cast<Window*>(built);
    if (!window)
        delete built;
    return window;
}

// A left click in the middle of the control, through its scene.
void click(UIControl* control);

} // namespace desktoplivetest
