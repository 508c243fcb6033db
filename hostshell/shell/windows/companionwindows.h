#pragma once
// How the window layer makes the companion windows of the live logic (chat,
// video settings, preview, room manager, net test, about). Each maker
// builds its window from its layout, sets it up with the core objects it
// works with (its own connections to the session and the facade bridge)
// and returns it, or null when it cannot be built. A window whose maker is missing is left out: the live logic
// goes on without it.

#include <functional>

struct CoreObjects;
class UIBaseWindow;

struct CompanionWindowMakers {
    // `parent` is the window the new one belongs to (may be null).
    using Maker = std::function<UIBaseWindow*(const CoreObjects& core, UIBaseWindow* parent)>;

    Maker chatWindow;          // made hidden; hiding it keeps its messages
    Maker videoSettingWindow;
    Maker previewWindow;
    Maker roomManagerWindow;
    Maker netTestWindow;       // parent: the video settings window; fed by the facade's speed test
    Maker aboutWindow;         // parent: the main window
};

// The makers of the windows that are part of the program.
CompanionWindowMakers companionWindowMakers();
