#include "programsteps.h"

#include "x11desk.h"

#include <thread>

namespace programtest {

const QString kLoginTitle = QStringLiteral("登录");
const QString kMainTitle = QStringLiteral("Tavix 直播");

namespace {
// A window is drawn a moment after it is mapped.
constexpr auto kPaintWait = std::chrono::milliseconds(500);
constexpr int kMargin = 8;
} // namespace

bool photograph(X11Desk& desk, unsigned long window, const QString& outputDir, const QString& name)
{
    const QRect area = desk.geometry(window);
    return !area.isEmpty() && desk.save(area.adjusted(-kMargin, -kMargin, kMargin, kMargin), outputDir + "/" + name);
}

LoginResult logIn(X11Desk& desk, const std::string& account, const std::string& password, const QString& outputDir)
{
    LoginResult result;
    result.loginWindow = desk.waitForWindow(kLoginTitle, kWindowWait);
    if (!result.loginWindow) {
        result.failure = "no login window";
        return result;
    }
    std::this_thread::sleep_for(kPaintWait);
    photograph(desk, result.loginWindow, outputDir, QStringLiteral("login.png"));
    const QRect area = desk.geometry(result.loginWindow);
    desk.click(area.topLeft() + QPoint(kAccountRowX, kAccountRowY));
    desk.type(account);
    desk.press("Tab");
    desk.type(password);
    photograph(desk, result.loginWindow, outputDir, QStringLiteral("login-typed.png"));
    desk.press("Return");
    result.mainWindow = desk.waitForWindow(kMainTitle, kWindowWait);
    if (!result.mainWindow)
        result.failure = "no main window after the login";
    return result;
}

} // namespace programtest
