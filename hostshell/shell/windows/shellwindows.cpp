#include "shellwindows.h"

std::unique_ptr<ShellWindows> createProgramWindows()
{
    // The window layer plugs in here: a ShellWindows over LoginWindowEx, the
    // tray menus, LiveMainWindow, the companion windows and TipMessageWindow.
    return nullptr;
}
