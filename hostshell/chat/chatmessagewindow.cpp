/*
 * Links the chat views, the tabs and the ban list to the platform's requests and replies. create()
 * builds the window and ui_setup wires its controls, while init supplies the session store and the
 * request sender; until then sends and ban requests go nowhere. Incoming lines and gifts are
 * packed into message objects that the views take over. Ban rows live in m_banItems and
 * m_banOrder, which are filled and emptied together: a request clears them, and the reply fills
 * them from the list held in the data center.
 */
#include "chatmessagewindow.h"

#include "banmgrwidgetitem.h"
#include "chatmessage.h"
#include "chatresources.h"
#include "chattextedit.h"
#include "giftinfohelper.h"
#include "layoutwindow.h"

#include "datacenter.h"
#include "servercommu.h"
#include "serverevent.h"

#include "uibuttoncontrol.h"
#include "uichildlookup.h"
#include "uilineeditcontrol.h"
#include "uiscrollcontrol.h"
#include "uistackedcontrol.h"
#include "uitabcontrol.h"

#include "logger.h"

#include <QCloseEvent>

#include <memory>

namespace {

const QString kLayout = QStringLiteral(":/layout/chatmessagewindow.xml");
// Has to match the position at which ui_setup inserts the "ban list" tab; selecting this index is
// what requests the list.
constexpr int kBanTab = 2;
const QColor kSelectedTabColor(255, 141, 77);
const QColor kTabColor(0, 0, 0, 255);
constexpr int kTabFontSize = 16;

} // namespace

ChatMessageWindow::ChatMessageWindow(QWidget* parent)
    : BaseThemeWindow(parent)
{
    setCloseButtonHide(true);
}

ChatMessageWindow::~ChatMessageWindow() = default;

UIBaseWindow* ChatMessageWindow::creatorOfChatMessageWindow(UIBaseWindow* parent)
{
    return new ChatMessageWindow(parent);
}

ChatMessageWindow* ChatMessageWindow::create()
{
    // Registered before the build, because the layout holds chat controls such as the ChatTextEdit
    // views that ui_setup looks up.
    chat::registerChatClasses();
    return chat::buildLayoutWindow<ChatMessageWindow>(kLayout, nullptr);
}

void ChatMessageWindow::ui_setup()
{
    // The base set-up goes first, then the lookups. A control that is not found stays null, which
    // is why the later uses test their pointers.
    BaseThemeWindow::ui_setup();
    m_chatTextEdit = findRequiredChild<ChatTextEdit>(this, QStringLiteral("chatTextEdit"));
    m_giftTextEdit = findRequiredChild<ChatTextEdit>(this, QStringLiteral("giftTextEdit"));
    m_msgtypeTab = findRequiredChild<UITabControl>(this, QStringLiteral("msgtypeTab"));
    m_msgTypeStackedControl = findRequiredChild<UIStackedControl>(this, QStringLiteral("msgTypeStackedControl"));
    m_sendMsgLineEdit = findRequiredChild<UILineEditControl>(this, QStringLiteral("sendMsgLineEdit"));
    m_banMgrScroll = findRequiredChild<UIScrollControl>(this, QStringLiteral("banMgrScroll"));
    auto* sendButton = findRequiredChild<UIButtonControl>(this, QStringLiteral("sendButton"));
    // A right click in the chat view asks for the ban menu instead of the
    // edit menu; the gift view keeps its edit menu.
    if (m_chatTextEdit)
        m_chatTextEdit->setDefaultContextMenu(false);

    if (m_msgtypeTab) {
        m_msgtypeTab->insertItem(0, tr("all message"), QString(), QString());
        m_msgtypeTab->insertItem(1, tr("gift message"), QString(), QString());
        m_msgtypeTab->insertItem(2, tr("ban list"), QString(), QString());
        // The selection handler is connected only further down, so the first tab gets its colour,
        // and the stack its first page, by hand here.
        m_msgtypeTab->setItemTextColor(0, kSelectedTabColor);
        m_msgtypeTab->setFontSize(kTabFontSize);
        m_msgtypeTab->setCurrentIndex(0);
        connect(m_msgtypeTab, &UITabControl::selectChanged, this, &ChatMessageWindow::on_msgtypeTab_selectChanged);
    }
    if (m_msgTypeStackedControl)
        m_msgTypeStackedControl->setCurrentIndex(0);
    if (sendButton)
        connect(sendButton, &UIButtonControl::clicked, this, &ChatMessageWindow::on_sendButton_clicked);
    // Return in the line edit and the send button share one slot, so both follow the same rules
    // for empty text and clearing.
    if (m_sendMsgLineEdit)
        connect(m_sendMsgLineEdit, &UILineEditControl::returnPressed, this, &ChatMessageWindow::on_sendButton_clicked);
    if (m_chatTextEdit) {
        connect(m_chatTextEdit, &ChatTextEdit::sigReqBanStatus, this, &ChatMessageWindow::on_sigReqBanStatus);
        connect(m_chatTextEdit, &ChatTextEdit::sigSetBan, this, &ChatMessageWindow::on_sigSetBan);
        connect(m_chatTextEdit, &ChatTextEdit::sigCancelBan, this, &ChatMessageWindow::on_sigCancelBan);
    }
    connect(this, &BaseThemeWindow::sigWindowHide, this, &ChatMessageWindow::on_sigWindowHide);
}

// Call it once: a second call would connect every slot again, and each chat line would then appear
// twice. The data center and the server event are used unchecked and must not be null; the gift
// helper may be.
void ChatMessageWindow::init(DataCenter* dataCenter, ServerCommu* serverCommu, ServerEvent* serverEvent,
                             GiftInfoHelper* giftInfoHelper)
{
    m_dataCenter = dataCenter;
    m_serverCommu = serverCommu;
    m_giftInfoHelper = giftInfoHelper;
    connect(serverEvent, &ServerEvent::sigChatMessageNotice, this, &ChatMessageWindow::on_sigChatMessageNotice);
    connect(serverEvent, &ServerEvent::sigGiftMessageNotice, this, &ChatMessageWindow::on_sigGiftMessageNotice);
    connect(serverEvent, &ServerEvent::sigReqBanStatusResp, this, &ChatMessageWindow::on_sigReqBanStatusResp);
    connect(serverEvent, &ServerEvent::sigBanListResp, this, &ChatMessageWindow::on_sigBanListResp);
    connect(serverEvent, &ServerEvent::sigCancelResp, this, &ChatMessageWindow::on_sigCancelResp);
    m_dataCenter->setWindowShowStatus(Data::ChatWindow, false);
}

void ChatMessageWindow::closeEvent(QCloseEvent* event)
{
    // Closing and hiding reach the window by different ways, this event and sigWindowHide; both
    // record it as hidden, so the shown flag does not stay set after either.
    BaseThemeWindow::closeEvent(event);
    if (m_dataCenter)
        m_dataCenter->setWindowShowStatus(Data::ChatWindow, false);
}

// --- Messages ---------------------------------------------------------------------

void ChatMessageWindow::on_sigChatMessageNotice(quint32 roomId, quint32 uid, QString nickName, QString content)
{
    if (!m_chatTextEdit)
        return;
    auto message = std::make_unique<chattextedit::ChatMessageInfo>();
    message->roomId = roomId;
    message->uid = uid;
    message->content = content;
    message->nickName = nickName;
    // A line marked as the account's own offers no ban. Before init there is no account to compare
    // with, so the line counts as another viewer's.
    message->isSelf = m_dataCenter && uid == m_dataCenter->userInfo().uid;
    m_chatTextEdit->appendMessage(std::move(message));
}

void ChatMessageWindow::on_sigGiftMessageNotice(quint32 roomId, quint32 uid, QString nickName, quint32 giftId,
                                                quint32 giftNum)
{
    // Fetched once for both views. When it is null, the record made from the message falls back to
    // the gift's built-in picture, if there is one.
    const QImage picture = m_giftInfoHelper ? m_giftInfoHelper->giftImage(int(giftId)) : QImage();
    for (ChatTextEdit* view : {m_chatTextEdit, m_giftTextEdit}) {
        if (!view)
            continue;
        // Each view takes ownership of what it is given, so each gets its own message. The QImage
        // is implicitly shared, so its pixels are not copied.
        auto message = std::make_unique<chattextedit::GiftMessageInfo>();
        message->roomId = roomId;
        message->uid = uid;
        message->nickName = nickName;
        message->giftId = giftId;
        message->giftNum = giftNum;
        message->giftImage = picture;
        view->appendMessage(std::move(message));
    }
}

void ChatMessageWindow::on_sendButton_clicked()
{
    if (!m_sendMsgLineEdit)
        return;
    const QString text = m_sendMsgLineEdit->text();
    if (text.isEmpty())
        return;
    // Shown when the server relays it back, like every other line.
    if (m_serverCommu)
        m_serverCommu->reqDanMuChat(text);
    // Cleared without waiting for a reply, so a line that the server does not relay is not kept
    // here for another try.
    m_sendMsgLineEdit->clear();
}

void ChatMessageWindow::on_msgtypeTab_selectChanged(int index)
{
    if (m_msgtypeTab) {
        // Every tab is recoloured, since the index of the tab left behind is not passed in. With
        // index 2, tabs 0 and 1 turn black and tab 2 orange.
        for (int i = 0; i < m_msgtypeTab->tabCount(); ++i)
            m_msgtypeTab->setItemTextColor(i, i == index ? kSelectedTabColor : kTabColor);
    }
    // Tab and page share one index, so the stack's pages must keep the order of the tabs.
    if (m_msgTypeStackedControl)
        m_msgTypeStackedControl->setCurrentIndex(index);
    if (index == kBanTab)
        refreshBanList();
}

// --- Bans --------------------------------------------------------------------------

QList<BanMgrWidgetItem*> ChatMessageWindow::banRows() const
{
    return m_banOrder;
}

void ChatMessageWindow::clearBanItems()
{
    for (BanMgrWidgetItem* row : std::as_const(m_banOrder)) {
        // Taken out of the scroll control before the delete, so that it is not left holding a
        // pointer to a deleted row.
        if (m_banMgrScroll)
            m_banMgrScroll->removeItem(row);
        delete row;
    }
    // Both containers hold the same pointers, so they are emptied together; a leftover entry in
    // m_banItems would also make on_sigBanListResp skip that viewer.
    m_banOrder.clear();
    m_banItems.clear();
}

void ChatMessageWindow::refreshBanList()
{
    // Old rows go before the request is sent, so the tab stays empty until the reply arrives, or
    // for good if init has not run.
    clearBanItems();
    if (!m_dataCenter || !m_serverCommu)
        return;
    const UserInfo user = m_dataCenter->userInfo();
    m_serverCommu->reqBanList(quint32(user.roomId), user.uid);
}

void ChatMessageWindow::on_sigBanListResp()
{
    if (!m_dataCenter || !m_banMgrScroll)
        return;
    // A reply replaces what an earlier one showed.
    clearBanItems();
    // The signal carries no data: the list is read from the data center, which must already hold
    // the new one when the signal comes.
    for (const BanInfo& ban : m_dataCenter->banList()) {
        // The first entry for a viewer wins. Ids 7, 9, 7 give two rows, and the row for 7 keeps
        // the name from its first entry.
        if (m_banItems.contains(ban.kxid))
            continue;
        auto* row = new BanMgrWidgetItem(m_banMgrScroll);
        row->setObjectName(QStringLiteral("%1").arg(ban.kxid));
        m_banMgrScroll->addItem(row);
        connect(row, &BanMgrWidgetItem::sigCancelBanClicked, this, &ChatMessageWindow::on_sigCancelBan);
        row->setUserInfo(ban.kxid, ban.nickName);
        m_banItems.insert(ban.kxid, row);
        // The map sorts by id, so the order of the list is kept apart: ids 9 then 4 stay in that
        // order here, while m_banItems would run 4, 9.
        m_banOrder.append(row);
    }
}

// Shared by the status, set and cancel requests, which differ only in the member function called.
// Room and anchor are read from the store at each call, so a request goes to the room current at
// that moment.
void ChatMessageWindow::sendBanRequest(BanRequest request, quint32 kXid)
{
    if (!m_dataCenter || !m_serverCommu)
        return;
    const UserInfo user = m_dataCenter->userInfo();
    (m_serverCommu->*request)(quint32(user.roomId), user.uid, kXid);
}

void ChatMessageWindow::on_sigReqBanStatus(quint32 kXid)
{
    sendBanRequest(&ServerCommu::reqBanStatus, kXid);
}

void ChatMessageWindow::on_sigSetBan(quint32 kXid)
{
    sendBanRequest(&ServerCommu::reqSetBan, kXid);
}

// Reached both from the chat view's menu and from the link of a ban row.
void ChatMessageWindow::on_sigCancelBan(quint32 kXid)
{
    sendBanRequest(&ServerCommu::reqCancelBan, kXid);
}

void ChatMessageWindow::on_sigCancelResp(bool bSucc)
{
    if (bSucc)
        return;
    // The reply names no viewer: the list is asked for again, so every row
    // the platform still holds comes back.
    logWarning("ChatMessageWindow::on_sigCancelResp an unban failed: the ban list is asked for again");
    // On another tab nothing is requested, as selecting the ban tab asks for a new list anyway.
    if (m_msgtypeTab && m_msgtypeTab->currentIndex() == kBanTab)
        refreshBanList();
}

void ChatMessageWindow::on_sigReqBanStatusResp(bool nStatus)
{
    // The reply gives only the status, not the viewer it belongs to, so the view itself has to
    // know whose menu it is opening.
    if (m_chatTextEdit)
        m_chatTextEdit->showBanMenu(nStatus);
}

void ChatMessageWindow::on_sigWindowHide()
{
    if (m_dataCenter)
        m_dataCenter->setWindowShowStatus(Data::ChatWindow, false);
}
