#pragma once
// One system command of a titled window (close, maximise, restore,
// minimise), handed to the receivers of UIWindow::sysCommand. It lives on
// the window's stack for the emission only, so only receivers connected
// directly can veto it with reject().

#include "uititlebar.h"
#include "viewkit_global.h"

#include <QObject>

class VIEWKIT_EXPORT UISysCommandEvent : public QObject {
    Q_OBJECT
    Q_PROPERTY(UITitlebar::ButtonClickType type READ type)
    Q_PROPERTY(bool accepted READ accepted)

public:
    explicit UISysCommandEvent(UITitlebar::ButtonClickType type);
    ~UISysCommandEvent() override;

    UITitlebar::ButtonClickType type() const;
    bool accepted() const;
    Q_INVOKABLE void reject();

private:
    UITitlebar::ButtonClickType m_type;
    bool m_accepted = true;
};
