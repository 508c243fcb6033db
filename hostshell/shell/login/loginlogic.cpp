/*
 * Turns tray clicks, menu actions, the closing of the login window and outside signals into
 * signals for the rest of the application. No path here ends the process itself: each one finishes
 * by emitting sigExitRequested with an exit code. Whether someone is logged in is read from the
 * store, whose change signal also drives the tray icon and the first platform requests. setWindows
 * and init belong before start, which shows the login window and may log in at once.
 */
#include "loginlogic.h"

#include "coreobjects.h"
#include "loginlogicwindows.h"
#include "shelltuning.h"

#include "datacenter.h"
#include "servercommu.h"

#include "logger.h"
#include "uisystemtray.h"

#include <QCoreApplication>
#include <QIcon>

namespace {

const char* const kLoginedIcon = ":/theme/app_icon_16.ico";
const char* const kNotLoginIcon = ":/theme/app_icon_16_disable.ico";
const char* const kLoginedMenu = ":/layout/menu/maintraymenu_logined.xml";
const char* const kNotLoginMenu = ":/layout/menu/maintraymenu_notlogin.xml";

} // namespace

class LoginLogicPrivate {
public:
    explicit LoginLogicPrivate(const CoreObjects& core) : core(core) {}

    const CoreObjects& core;
    std::unique_ptr<LoginLogicWindows> windows;
    UISystemTray* tray = nullptr;  // a child of the logic, from init
    // The follow-up requests and the tray icon go with the change to
    // logged in, not with every later change of the login cache.
    bool logined = false;
};

LoginLogic::LoginLogic(const CoreObjects& core) : m_d(std::make_unique<LoginLogicPrivate>(core)) {}

LoginLogic::~LoginLogic() = default;

void LoginLogic::setWindows(std::unique_ptr<LoginLogicWindows> windows)
{
    m_d->windows = std::move(windows);
}

bool LoginLogic::isAutoLoginAllowed(const QStringList& arguments)
{
    // The option is matched as a whole argument: with exit code 100 only "-code:100" blocks the
    // automatic login, and "-code:1000" would not.
    const QString restart =
        QStringLiteral("%1%2").arg(QLatin1String(shell::tuning::kRestartOption)).arg(shell::tuning::kLogoutExitCode);
    return !arguments.contains(restart);
}

void LoginLogic::init()
{
    connect(m_d->core.dataCenter, &DataCenter::sigLoginCacheChanged, this, &LoginLogic::on_sigLoginCacheChanged);
    m_d->tray = new UISystemTray(this);
    // Set before show, so the tray entry appears with the logged-out icon from the beginning.
    setTrayIcon(false);
    m_d->tray->setToolTip(tr("tavix live tool"));
    m_d->tray->show();
    connect(m_d->tray, &UISystemTray::trayActivated, this, &LoginLogic::on_trayActivated);
}

void LoginLogic::start()
{
    if (!m_d->windows) {
        // Nothing to log in with: the program ends as when the login window
        // is closed before a login, once its event loop runs.
        logWarning("LoginLogic::start no login window");
        QMetaObject::invokeMethod(this, &LoginLogic::on_loginWindow_aboutToWindow, Qt::QueuedConnection);
        return;
    }
    m_d->windows->showLoginWindow();
    const bool autoLogin = isAutoLoginAllowed(QCoreApplication::arguments());
    logInfo("LoginLogic::start autoLogin = %d", autoLogin ? 1 : 0);
    if (autoLogin)
        m_d->windows->autoLogin();
}

void LoginLogic::stop()
{
    // The tray is null when init has not run, so a stop without a start does nothing.
    if (m_d->tray)
        m_d->tray->destroy();
}

void LoginLogic::setTrayIcon(bool logined)
{
    if (m_d->tray)
        m_d->tray->setIcon(QIcon(QLatin1String(logined ? kLoginedIcon : kNotLoginIcon)));
}

void LoginLogic::on_quit_triggered(bool)
{
    // Starts as true, so the quit goes ahead when no receiver objects. The slots have run by the
    // time the emit returns, and the flag then holds the answer.
    bool bEnable = true;
    Q_EMIT sigQuit(bEnable);
    logInfo("LoginLogic::on_quit_triggered bEnableQuit = %d", bEnable ? 1 : 0);
    if (bEnable)
        Q_EMIT sigExitRequested(0);
}

void LoginLogic::on_logout_triggered(bool)
{
    bool bEnable = true;
    Q_EMIT sigLogout(bEnable);
    logInfo("LoginLogic::on_logout_triggered bEnableQuit = %d", bEnable ? 1 : 0);
    // The same question as for quit; only the exit code differs, and it makes the program start
    // again.
    if (bEnable)
        Q_EMIT sigExitRequested(shell::tuning::kLogoutExitCode);
}

void LoginLogic::quitOnSignal(const char* signalName)
{
    logInfo("LoginLogic::quitOnSignal signal = %s", signalName);
    // There is no flag to veto with. The exit follows only when the live logic answers through
    // on_sigLiveEndedToQuit, which may take until its wait for the platform is over.
    Q_EMIT sigEndLiveToQuit();
}

void LoginLogic::on_sigLiveEndedToQuit()
{
    logInfo("LoginLogic::on_sigLiveEndedToQuit");
    Q_EMIT sigExitRequested(0);
}

void LoginLogic::on_about_triggered(bool)
{
    Q_EMIT sigShowAboutWindow();
}

void LoginLogic::on_openHostshell_triggered(bool)
{
    // Also reached by a plain click on the tray icon. When logged out, only an existing login
    // window is brought forward; without the hasLoginWindow test showLoginWindow would make a new
    // one.
    if (m_d->core.dataCenter->isLogined()) {
        Q_EMIT sigOpenMainWindow();
    } else if (m_d->windows && m_d->windows->hasLoginWindow()) {
        m_d->windows->showLoginWindow();
    }
}

void LoginLogic::on_trayActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Context:
        // A new menu on every request; it deletes itself when closed.
        if (m_d->windows) {
            const bool logined = m_d->core.dataCenter->isLogined();
            // The menu finds its slots on `this` by name, so renaming an on_..._triggered slot
            // here cuts off its menu entry.
            m_d->windows->popupTrayMenu(QLatin1String(logined ? kLoginedMenu : kNotLoginMenu), this);
        }
        break;
    case QSystemTrayIcon::Trigger:
        on_openHostshell_triggered();
        break;
    default:
        // Double and middle clicks do nothing.
        break;
    }
}

void LoginLogic::on_loginWindow_aboutToWindow()
{
    // After a login the window closes itself, and the program goes on.
    if (!m_d->core.dataCenter->isLogined())
        Q_EMIT sigExitRequested(0);
}

void LoginLogic::on_sigLoginCacheChanged()
{
    DataCenter* dataCenter = m_d->core.dataCenter;
    const bool logined = dataCenter->isLogined();
    // Example: a login turns false into true and goes on; a later cache change with true stops
    // here, so the requests are not repeated. A logout resets the flag and the icon, and the next
    // login asks again.
    if (logined == m_d->logined)
        return;
    m_d->logined = logined;
    setTrayIcon(logined);
    if (!logined)
        return;
    ServerCommu* serverCommu = m_d->core.serverCommu;
    serverCommu->reqAnchorInfo(dataCenter->userInfo().uid);
    serverCommu->reqVersionInfo();
    serverCommu->reqGameList();
    serverCommu->reqGiftVersionFlag();
}
