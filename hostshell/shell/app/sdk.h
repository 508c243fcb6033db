#pragma once
// The composition root: it makes the core objects in a fixed order, starts
// them after the single-instance check, stops them when the application
// quits, and is the one way the rest of the library reaches them.
//
// Made, and started, in this order: DataCenter, ServerCommu, ServerEvent,
// LoginLogic, LiveLogic, CastkitProxy, GiftInfoHelper. Stopped: the chat
// logout and disconnect, the tray, the main and chat windows, the
// broadcast facade. Destroyed in the reverse
// order of making, the sender before the dispatcher, so that no object
// outlives what it points at. GUI thread only.

#include <QObject>

#include <memory>

class CastkitProxy;
class DataCenter;
class GiftInfoHelper;
class LiveLogic;
class LoginLogic;
class SdkPrivate;
class ServerCommu;
class ServerEvent;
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
