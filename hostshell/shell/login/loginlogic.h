#pragma once
// The login side of the application: the tray icon and its menu, the login
// window, whether the program logs in by itself at start, and quit (exit
// code 0) and logout (100, the program starts again) once the live logic
// allows them. On the change to logged in it asks the platform, once, for
// the anchor's profile, the offered version, the game list and the gift
// version flag.
//
// Automatic login is left out after a logout: the restarted program
// carries the option "-code:100". Closing the login window before any
// login quits, and so does a signal that asks the program to end, once the
// live logic has ended a running live. GUI thread only.

#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

struct CoreObjects;
class LoginLogicPrivate;
class LoginLogicWindows;

class LoginLogic : public QObject {
    Q_OBJECT
public:
    // `core` is read from init on (the store and the request sender).
    explicit LoginLogic(const CoreObjects& core);
    ~LoginLogic() override;

    // The login window and the tray menu (may be null: no window to show).
    void setWindows(std::unique_ptr<LoginLogicWindows> windows);

    // Wires the login state and shows the tray icon (from Sdk::start).
    void init();
    // Shows the login window and may log in by itself (the last start step).
    void start();
    // Removes the tray icon (from Sdk::stop).
    void stop();

    // Whether this process may log in by itself: not after a logout.
    static bool isAutoLoginAllowed(const QStringList& arguments);

    // A quit asked from outside (SIGTERM at a desktop's logout or shutdown,
    // SIGINT, SIGHUP; `signalName` for the log), which nothing vetoes: a
    // running live ends first (sigEndLiveToQuit), then the program quits as
    // from the tray.
    void quitOnSignal(const char* signalName);

signals:
    void sigOpenMainWindow();
    // Delivered directly: a receiver clears the flag to veto.
    void sigQuit(bool& bEnable);
    void sigLogout(bool& bEnable);
    void sigShowAboutWindow();
    // Quit (0) or logout (100) allowed, or the login window closed before a
    // login (0): the application ends its event loop with `exitCode`.
    void sigExitRequested(int exitCode);
    // The live logic ends the live and answers with on_sigLiveEndedToQuit.
    void sigEndLiveToQuit();

public slots:
    void on_quit_triggered(bool checked = false);
    void on_logout_triggered(bool checked = false);
    void on_about_triggered(bool checked = false);
    void on_openHostshell_triggered(bool checked = false);
    void on_trayActivated(QSystemTrayIcon::ActivationReason reason);
    void on_loginWindow_aboutToWindow();
    void on_sigLoginCacheChanged();
    void on_sigLiveEndedToQuit();

private:
    void setTrayIcon(bool logined);

    std::unique_ptr<LoginLogicPrivate> m_d;
};
