#pragma once
// The composition root: it makes the core objects in a fixed order, starts
// them after the single-instance check, stops them when the application
// quits, and is the one way the rest of the library reaches them: it hands
// them on as a CoreObjects record to the logic and to the window layer,
// which gives each window the ones it works with (no window reaches up to
// Sdk).
//
// Made, and started, in this order: DataCenter, ServerCommu, ServerEvent,
// LoginLogic, LiveLogic, CastkitProxy, GiftInfoHelper. Stopped: the chat
// logout and disconnect, the tray, the main and chat windows, the
// broadcast facade. Destroyed in the reverse
// order of making, the sender before the dispatcher, so that no object
// outlives what it points at. GUI thread only.

#include "coreobjects.h"

#include <QObject>

#include <memory>

class SdkPrivate;
class ShellWindows;
struct ShellOptions;

class Sdk : public QObject {
    Q_OBJECT
public:
    Sdk(const ShellOptions& options, QObject* parent = nullptr);
    ~Sdk() override;

    static Sdk* instance();

    DataCenter* dataCenter() const;
    ServerCommu* serverCommu() const;
    ServerEvent* serverEvent() const;
    LoginLogic* loginLogic() const;
    LiveLogic* liveLogic() const;
    CastkitProxy* castkitProxy() const;
    GiftInfoHelper* giftInfoHelper() const;
    // All of them, as the logic and the window layer are handed them.
    const CoreObjects& coreObjects() const;

    // The window layer (may be null); given before start.
    void setWindows(std::unique_ptr<ShellWindows> windows);
    ShellWindows* windows() const;

    // Once, after the single-instance check; ends with the login window.
    void start();
    // Once per Application::quitExe, before the event loop ends.
    void stop();

private:
    std::unique_ptr<SdkPrivate> m_d;
};
