#pragma once
// The login window and the tray menu as the login logic asks for them. The
// logic decides what is shown when; the window layer builds the windows
// from their layouts and owns them.

class QObject;
class QString;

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
