#pragma once
// One row of the chat window's ban list: the banned viewer's name and a
// "cancel aban" link that asks to lift the ban. Clicked, the row greys out
// and takes no further clicks until restore() (the unban failed).

#include "uicontrol.h"

class UILabelControl;

class BanMgrWidgetItem : public UIControl {
    Q_OBJECT
public:
    explicit BanMgrWidgetItem(QGraphicsItem* parent = nullptr);

    static UIControl* creatorOfBanMgrWidgetItem(UIControl* parent);

    // The viewer's id and name (shown as text).
    void setUserInfo(quint32 kxid, const QString& nickName);
    quint32 kxid() const { return m_kxid; }
    QString nickName() const;
    // Waiting for (or done with) an unban: the row is greyed.
    bool isCancelled() const { return m_cancelled; }
    // The unban did not happen: the link is back.
    void restore();

    UILabelControl* banClickLabel() const { return m_banClickLabel; }

signals:
    void sigCancelBanClicked(quint32 userCid);

public slots:
    void on_banClickLabel_clicked();

private:
    UILabelControl* m_userNickLabel = nullptr;
    UILabelControl* m_banClickLabel = nullptr;
    quint32 m_kxid = 0;
    bool m_cancelled = false;
};
