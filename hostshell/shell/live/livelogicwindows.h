#pragma once
// The main window and the companion windows as the live logic asks for
// them. The logic decides what is shown when; the window layer builds the
// windows from their layouts and owns them.

#include "windowtype.h"

class LiveLogicWindows {
public:
    virtual ~LiveLogicWindows() = default;

    // Makes the main window once, then shows it activated.
    virtual void showMainWindow() = 0;
    virtual bool hasMainWindow() const = 0;
    // A real close (its own close button only hides it).
    virtual void closeMainWindow() = 0;

    // Makes the chat window once, hidden; hiding keeps its messages.
    virtual void createChatWindow() = 0;
    virtual void setChatWindowVisible(bool visible) = 0;
    virtual void closeChatWindow() = 0;

    // Video settings, preview, room manager and net test: made once and
    // shown (the net test window-modal over the video settings, fed by the
    // facade's speed test), or closed when it exists.
    virtual void showCompanionWindow(Data::WindowType type, bool show) = 0;

    // Made once over the main window, shown window-modal without blocking.
    virtual void showAboutWindow() = 0;
    // "you are living now": made once over the main window, shown
    // window-modal without blocking.
    virtual void showLivingTip() = 0;
    // "the settings could not be saved": over the main window when there is
    // one, shown window-modal without blocking; a tip already open is shown
    // again rather than a second one.
    virtual void showSettingsNotSavedTip() = 0;
};
