#pragma once
// The chat window of a live: the room's chat lines and gifts ("all
// message"), the gifts alone ("gift message"), and the room's ban list,
// with a line to write into the chat. Its close button only hides it; the
// live logic keeps the one window for the whole run and shows or hides it
// through the shown flag of the chat window in the session store.
//
// The ban list is asked for each time its tab is selected; a reply replaces
// the rows (one per viewer). A row whose unban the platform refuses comes
// back as the list is asked for again. GUI thread only.

#include "basethemewindow.h"

#include <QMap>

class BanMgrWidgetItem;
class ChatTextEdit;
class DataCenter;
class GiftInfoHelper;
class ServerCommu;
class ServerEvent;
class UILineEditControl;
class UIScrollControl;
class UIStackedControl;
class UITabControl;

class ChatMessageWindow : public BaseThemeWindow {
    Q_OBJECT
public:
    explicit ChatMessageWindow(QWidget* parent = nullptr);
    ~ChatMessageWindow() override;

    static UIBaseWindow* creatorOfChatMessageWindow(UIBaseWindow* parent);
    // Built from its layout without parent; null when that fails.
    static ChatMessageWindow* create();
    // Wires the window to the platform's replies and records it as hidden in
    // the store. Lines go out through the request sender; gifts show their
    // pictures from the gift helper (none without one).
    void init(DataCenter* dataCenter, ServerCommu* serverCommu, ServerEvent* serverEvent,
              GiftInfoHelper* giftInfoHelper);

    ChatTextEdit* chatTextEdit() const { return m_chatTextEdit; }
    ChatTextEdit* giftTextEdit() const { return m_giftTextEdit; }
    UITabControl* msgtypeTab() const { return m_msgtypeTab; }
    UIStackedControl* msgTypeStackedControl() const { return m_msgTypeStackedControl; }
    UILineEditControl* sendMsgLineEdit() const { return m_sendMsgLineEdit; }
    // The ban rows in list order.
    QList<BanMgrWidgetItem*> banRows() const;

public slots:
    void on_sigChatMessageNotice(quint32 roomId, quint32 uid, QString nickName, QString content);
    void on_sigGiftMessageNotice(quint32 roomId, quint32 uid, QString nickName, quint32 giftId, quint32 giftNum);
    void on_sigReqBanStatusResp(bool nStatus);
    void on_sigBanListResp();
    void on_sendButton_clicked();
    void on_msgtypeTab_selectChanged(int index);
    void on_sigReqBanStatus(quint32 kXid);
    void on_sigSetBan(quint32 kXid);
    void on_sigCancelBan(quint32 kXid);
    void on_sigCancelResp(bool bSucc);
    void on_sigWindowHide();

protected:
    void ui_setup() override;
    void closeEvent(QCloseEvent* event) override;

private:
    using BanRequest = void (ServerCommu::*)(quint32 roomId, quint32 anchorKxid, quint32 kxid);
    // The request for a viewer in the anchor's room.
    void sendBanRequest(BanRequest request, quint32 kXid);
    void refreshBanList();
    void clearBanItems();

    // Set by init; null before.
    DataCenter* m_dataCenter = nullptr;
    ServerCommu* m_serverCommu = nullptr;
    GiftInfoHelper* m_giftInfoHelper = nullptr;
    ChatTextEdit* m_chatTextEdit = nullptr;
    ChatTextEdit* m_giftTextEdit = nullptr;
    UITabControl* m_msgtypeTab = nullptr;
    UIStackedControl* m_msgTypeStackedControl = nullptr;
    UILineEditControl* m_sendMsgLineEdit = nullptr;
    UIScrollControl* m_banMgrScroll = nullptr;
    // The rows by banned viewer, one each.
    QMap<quint32, BanMgrWidgetItem*> m_banItems;
    QList<BanMgrWidgetItem*> m_banOrder;
};
