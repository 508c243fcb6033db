#include "programsteps.h"

#include "x11desk.h"

#include <thread>

namespace programtest {

const QString kLoginTitle = QStringLiteral("登录");
const QString kMainTitle = QStringLiteral("Tavix 直播");
const QString kTipTitle = QStringLiteral("直播提示");

namespace {

constexpr int kMargin = 8;
// Long enough for a window to be drawn, and for a menu to open.
constexpr std::chrono::seconds kPaintWait(5);
// What a person deletes from a filled-in edit, at the most.
constexpr int kClearKeys = 24;
// The question's "确定", from its layout: the left of two buttons 100 wide
// and 20 apart, centred in the row 20 above the bottom, 32 high.
constexpr int kConfirmFromCentre = -60;

// Types the account and the password into the login window and waits for
// the main window.
LoginResult typeLogin(X11Desk& desk, unsigned long loginWindow, const std::string& account,
                      const std::string& password, bool replace, const QString& outputDir, const QString& typedName)
{
    LoginResult result;
    result.loginWindow = loginWindow;
    const QRect area = desk.geometry(loginWindow);
    desk.click(area.topLeft() + QPoint(kAccountRowX, kAccountRowY));
    if (replace)
        replaceText(desk, account);
    else
        desk.type(account);
    desk.press("Tab");
    if (replace)
        replaceText(desk, password);
    else
        desk.type(password);
    photograph(desk, loginWindow, outputDir, typedName);
    desk.press("Return");
    result.mainWindow = desk.waitForWindow(kMainTitle, kWindowWait);
    if (!result.mainWindow)
        result.failure = "no main window after the login";
    return result;
}

} // namespace

bool photograph(X11Desk& desk, unsigned long window, const QString& outputDir, const QString& name)
{
    const QRect area = desk.frameGeometry(window);
    if (area.isEmpty())
        return false;
    const QRect withMargin = area.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    // A window that keeps changing (a chat going on) is taken as it is.
    desk.waitUntilStill(withMargin, kPaintWait);
    return desk.save(withMargin, outputDir + "/" + name);
}

LoginResult logIn(X11Desk& desk, const std::string& account, const std::string& password, const QString& outputDir)
{
    const unsigned long login = desk.waitForWindow(kLoginTitle, kWindowWait);
    if (!login) {
        LoginResult result;
        result.failure = "no login window";
        return result;
    }
    photograph(desk, login, outputDir, QStringLiteral("login.png"));
    return typeLogin(desk, login, account, password, false, outputDir, QStringLiteral("login-typed.png"));
}

LoginResult logInAgain(X11Desk& desk, const std::string& account, const std::string& password,
                       const QString& outputDir)
{
    const unsigned long login = desk.waitForWindow(kLoginTitle, kWindowWait);
    if (!login) {
        LoginResult result;
        result.failure = "no login window after the logout";
        return result;
    }
    photograph(desk, login, outputDir, QStringLiteral("login-again.png"));
    return typeLogin(desk, login, account, password, true, outputDir, QStringLiteral("login-again-typed.png"));
}

void replaceText(X11Desk& desk, const std::string& text)
{
    desk.press("End");
    for (int i = 0; i < kClearKeys; ++i)
        desk.press("BackSpace");
    desk.type(text);
}

bool chooseFromTray(X11Desk& desk, int fromBottom)
{
    const unsigned long tray = desk.findWindowOfClass("trayer");
    if (!tray)
        return false;
    const QRect area = desk.geometry(tray);
    const QPoint icon(area.right() - 12, area.center().y());
    // The tray as the screen stacks it (under a window manager, its frame).
    const unsigned long trayOnTop = desk.windowAt(icon);
    desk.click(icon, 3);
    // The menu opens over the tray, at the pointer.
    const auto deadline = std::chrono::steady_clock::now() + kPaintWait;
    while (desk.windowAt(icon + QPoint(0, 4)) == trayOnTop) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (int i = 0; i < fromBottom; ++i)
        desk.press("Up");
    desk.press("Return");
    return true;
}

bool confirm(X11Desk& desk, const QString& outputDir, const QString& name)
{
    const unsigned long question = desk.waitForWindow(kTipTitle, kWindowWait);
    if (!question)
        return false;
    if (!name.isEmpty())
        photograph(desk, question, outputDir, name);
    const QRect area = desk.geometry(question);
    desk.click(QPoint(area.center().x() + kConfirmFromCentre, area.bottom() + 1 - kTipButtonsFromBottom));
    return true;
}

} // namespace programtest
