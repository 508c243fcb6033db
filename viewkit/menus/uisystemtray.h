#pragma once
// The application's tray icon: keeps its icon and tooltip while it flashes
// (alternating with an empty icon every 500 ms) and passes activations on.
//
// A tray needs a host on the desktop (a StatusNotifier or XEmbed tray). Where
// there is none, showing logs one line and nothing appears; the icon turns
// up by itself once a host starts. Nothing here ever waits for a host.

#include "viewkit_global.h"

#include <QObject>
#include <QRect>
#include <QSystemTrayIcon>

#include <memory>

class QIcon;
class UISystemTrayPrivate;

class VIEWKIT_EXPORT UISystemTray : public QObject {
    Q_OBJECT

public:
    explicit UISystemTray(QObject* parent = nullptr);
    ~UISystemTray() override;

    // Shown at once, also while flashing (which then goes on from the icon).
    void setIcon(const QIcon& icon);
    void setToolTip(const QString& text);
    void show();
    void hide();
    // Removes the tray icon for good; later calls that need it do nothing.
    void destroy();

    void beginFlashIcon();
    void stopFlashIcon();
    bool isFlashingIcon() const;

    // Where the icon is on the screen; empty without a tray icon or a host.
    QRect geometry() const;

Q_SIGNALS:
    void trayActivated(QSystemTrayIcon::ActivationReason reason);

public Q_SLOTS:
    void on_flashIconTimer_timeout();
    void on_systemTray_activated(QSystemTrayIcon::ActivationReason reason);

private:
    QIcon shownIcon() const;

    std::unique_ptr<UISystemTrayPrivate> m_d;
};
