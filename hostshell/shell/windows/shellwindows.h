#pragma once
// The program's window layer: it builds the windows the login and the live
// logic ask for (through the seams loginlogicwindows.h and
// livelogicwindows.h) and hands each window the core objects it works
// with. Each part may be missing: the logic then goes on without that
// window.

#include "livelogicwindows.h"
#include "loginlogicwindows.h"

#include <QString>

#include <memory>

struct CoreObjects;

class ShellWindows {
public:
    virtual ~ShellWindows() = default;

    // The tip of a start that the single-instance lock refused ("only one
    // instance can run"), modal; returns when it is closed.
    virtual void showSingleInstanceTip(const QString& text) = 0;
    // Called once each, by Sdk::start, before the logic starts.
    virtual std::unique_ptr<LoginLogicWindows> createLoginLogicWindows(const CoreObjects& core) = 0;
    virtual std::unique_ptr<LiveLogicWindows> createLiveLogicWindows(const CoreObjects& core) = 0;
};

// The program's own window layer: the login and main windows, the tray
// menus, the tips, and the companion windows of companionwindows.h.
std::unique_ptr<ShellWindows> createProgramWindows();
