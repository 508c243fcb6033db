#pragma once
// Helpers of the settings-window and layer-manager tests: the engine started
// with its preview shown, the window a test opened, and a row chosen in a
// combo box as a person chooses it.

#include <QApplication>
#include <QWidget>

class PreviewContainer;
class Scenemix;
class UIComboBoxControl;

namespace scenetest {

class PreviewHostWindow;

// Starts the engine for a canvas of that size with its preview in `host`;
// the container once it holds `layers` layers (the stored scene loaded), or null.
PreviewContainer* startScene(Scenemix& engine, PreviewHostWindow& host, int width, int height, int layers);

// The shown top-level window of that class, or null.
template <typename Window>
Window* shownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Window*>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// A row chosen in the combo's drop-down list, as a click there does.
void chooseInList(UIComboBoxControl* combo, int index);

} // namespace scenetest
