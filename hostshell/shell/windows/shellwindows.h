#pragma once
// The shell's windows as its logic asks for them. The logic (login, live)
// decides what is shown when; a window layer builds the windows from their
// layouts and owns them. Each part may be missing: the logic then goes on
// without that window.

#include "windowtype.h"

#include <QString>

#include <memory>

class QObject;
class Sdk;

// The login window and the tray menu, for the login logic.
class LoginLogicWindows {
public:
    virtual ~LoginLogicWindows() = default;

    // Makes the login window when there is none (connected to the session
    // store; its closing reported to LoginLogic::on_loginWindow_aboutToWindow),
    // then shows it activated.
    virtual void showLoginWindow() = 0;
    virtual bool hasLoginWindow() const = 0;
    // Logs in when the remembered current account has its auto-login flag.
    virtual void autoLogin() = 0;
    // Builds the menu of `menuFile`, each action connected to the
    // receiver's on_<objectName>_triggered(bool), and pops it up at the
    // cursor; the menu deletes itself when it closes.
    virtual void popupTrayMenu(const QString& menuFile, QObject* receiver) = 0;
};

// The main window and the companion windows, for the live logic.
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
};

// The window layer of the program.
class ShellWindows {
public:
    virtual ~ShellWindows() = default;

    // The tip of a start that the single-instance lock refused ("only one
    // instance can run"), modal; returns when it is closed.
    virtual void showSingleInstanceTip(const QString& text) = 0;
    // Called once each, by Sdk::start, before the logic starts.
    virtual std::unique_ptr<LoginLogicWindows> createLoginLogicWindows(Sdk& sdk) = 0;
    virtual std::unique_ptr<LiveLogicWindows> createLiveLogicWindows(Sdk& sdk) = 0;
};

// The program's own window layer: the login and main windows, the tray
// menus, the tips, and the companion windows of companionwindows.h.
std::unique_ptr<ShellWindows> createProgramWindows();
