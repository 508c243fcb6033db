#pragma once
// The program's window layer behind the logic's seams: the login window and
// the tray menus for the login logic; the main window, the companion
// windows and the living tip for the live logic; the single-instance tip.
// Each top-level window deletes itself when closed: the layer keeps guarded
// pointers, makes a window again once the old one is gone, and deletes
// those still open when it goes.

#include "companionwindows.h"
#include "shellwindows.h"

class ProgramWindows : public ShellWindows {
public:
    explicit ProgramWindows(CompanionWindowMakers makers);

    void showSingleInstanceTip(const QString& text) override;
    std::unique_ptr<LoginLogicWindows> createLoginLogicWindows(const CoreObjects& core) override;
    std::unique_ptr<LiveLogicWindows> createLiveLogicWindows(const CoreObjects& core) override;

private:
    CompanionWindowMakers m_makers;
};
