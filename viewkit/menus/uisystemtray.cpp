/*
 * Wraps one QSystemTrayIcon and makes it flash. The private object keeps the current icon next to
 * the flash state, and shownIcon picks what to display from the timer and the phase; show and the
 * timer tick both go through it. Once destroy has cleared the guarded tray pointer, the methods
 * that touch the tray icon check it and leave the tray alone.
 */
#include "uisystemtray.h"

#include "viewkitlog.h"

#include <QIcon>
#include <QPointer>
#include <QTimer>

namespace {
const char* const kEmptyIcon = ":/theme/gui_empty_icon_16.ico";
constexpr int kFlashIntervalMs = 500;
} // namespace

class UISystemTrayPrivate {
public:
    QIcon icon{QString::fromLatin1(kEmptyIcon)};
    QIcon flashIcon{QString::fromLatin1(kEmptyIcon)};
    QTimer flashTimer;
    QString toolTip;
    QPointer<QSystemTrayIcon> trayIcon;
    bool flashPhase = false;
    bool noHostLogged = false;
};

UISystemTray::UISystemTray(QObject* parent)
    : QObject(parent)
    , m_d(new UISystemTrayPrivate)
{
    m_d->trayIcon = new QSystemTrayIcon(m_d->icon, this);
    connect(m_d->trayIcon, &QSystemTrayIcon::activated, this, &UISystemTray::on_systemTray_activated);
    m_d->flashTimer.setInterval(kFlashIntervalMs);
    connect(&m_d->flashTimer, &QTimer::timeout, this, &UISystemTray::on_flashIconTimer_timeout);
}

UISystemTray::~UISystemTray()
{
    destroy();
}

QIcon UISystemTray::shownIcon() const
{
    return m_d->flashTimer.isActive() && m_d->flashPhase ? m_d->flashIcon : m_d->icon;
}

void UISystemTray::setIcon(const QIcon& icon)
{
    m_d->icon = icon;
    // The icon is what shows now, so the next tick goes to the empty one.
    m_d->flashPhase = false;
    if (m_d->trayIcon)
        m_d->trayIcon->setIcon(icon);
}

void UISystemTray::setToolTip(const QString& text)
{
    m_d->toolTip = text;
    if (m_d->trayIcon)
        m_d->trayIcon->setToolTip(text);
}

void UISystemTray::show()
{
    if (!m_d->trayIcon)
        return;
    m_d->trayIcon->setIcon(shownIcon());
    // Logged once per object, however often show() is called without a host.
    if (!QSystemTrayIcon::isSystemTrayAvailable() && !m_d->noHostLogged) {
        m_d->noHostLogged = true;
        qCInfo(lcViewkit) << "UISystemTray::show no system tray on this desktop; the icon appears once one starts";
    }
    m_d->trayIcon->show();
}

void UISystemTray::hide()
{
    if (m_d->trayIcon)
        m_d->trayIcon->hide();
}

// Runs again from the destructor; after an earlier call the pointer is null and only the timer is
// stopped.
void UISystemTray::destroy()
{
    m_d->flashTimer.stop();
    if (QSystemTrayIcon* tray = m_d->trayIcon) {
        // The member is cleared before the deletion, so anything that runs meanwhile already finds
        // no tray icon.
        m_d->trayIcon = nullptr;
        tray->hide();
        delete tray;
    }
}

void UISystemTray::beginFlashIcon()
{
    // The first tick, after 500 ms, shows the empty icon, and the tick at 1000 ms brings the
    // normal one back.
    m_d->flashPhase = false;
    m_d->flashTimer.start();
}

void UISystemTray::stopFlashIcon()
{
    m_d->flashPhase = false;
    m_d->flashTimer.stop();
    if (m_d->trayIcon)
        m_d->trayIcon->setIcon(m_d->icon);
}

bool UISystemTray::isFlashingIcon() const
{
    return m_d->flashTimer.isActive();
}

QRect UISystemTray::geometry() const
{
    return m_d->trayIcon ? m_d->trayIcon->geometry() : QRect();
}

void UISystemTray::on_flashIconTimer_timeout()
{
    m_d->flashPhase = !m_d->flashPhase;
    if (m_d->trayIcon)
        m_d->trayIcon->setIcon(shownIcon());
}

void UISystemTray::on_systemTray_activated(QSystemTrayIcon::ActivationReason reason)
{
    Q_EMIT trayActivated(reason);
}
