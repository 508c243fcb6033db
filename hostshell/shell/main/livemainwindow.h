#pragma once
// The anchor's control panel after login: the profile at the top, the live
// and companion buttons in the middle, the sound buttons at the bottom. It
// keeps no state of its own: its widgets read the session store and hand
// every action to the live logic, the facade bridge or the request sender.
//
// Its close button only hides it (the tray or the next login shows it
// again); the application's shutdown allows the real close first.

#include "uiwindow.h"

class AnchorInfoWidget;
class BottomWidget;
class CastkitProxy;
class DataCenter;
class LiveLogic;
class LiveOperationWidget;
class ServerCommu;

class LiveMainWindow : public UIWindow {
    Q_OBJECT

public:
    explicit LiveMainWindow(QWidget* parent = nullptr);
    ~LiveMainWindow() override;

    static UIBaseWindow* creatorOfLiveMainWindow(UIBaseWindow* parent);
    // Built from its layout without parent; null (with the builder's log
    // line) on failure.
    static LiveMainWindow* create();

    // Wires the profile, live-operation and bottom widgets to the session
    // and hands each what it works with.
    void initWidgets(DataCenter* dataCenter, ServerCommu* serverCommu, LiveLogic* liveLogic,
                     CastkitProxy* castkitProxy);
    void setAllowClose(bool allow);
    bool allowClose() const { return m_allowClose; }

protected:
    void ui_setup() override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_allowClose = false;
    AnchorInfoWidget* m_anchorInfo = nullptr;
    LiveOperationWidget* m_liveOperation = nullptr;
    BottomWidget* m_bottom = nullptr;
};
