/*
 * Shows and edits the keyword switch and word list that the data center keeps. The reply signals
 * carry no data: each one makes the window read the store again and redraw both controls. "ok"
 * splits the text into words and sends the list, then the switch; both "ok" and "cancel" end in
 * close(), which clears the shown mark. init comes after the layout is built, because it fills the
 * controls that ui_setup found.
 */
#include "roommanagerwindow.h"

#include "companionresources.h"
#include "companionstuning.h"

#include "layoutwindow.h"

#include "datacenter.h"
#include "servercommu.h"
#include "serverevent.h"

#include "uibuttoncontrol.h"
#include "uicheckboxcontrol.h"
#include "uichildlookup.h"
#include "uitexteditcontrolex.h"

#include <QCloseEvent>

namespace {

const QString kLayout = QStringLiteral(":/layout/roommanagerwindow.xml");

} // namespace

RoomManagerWindow::RoomManagerWindow(QWidget* parent)
    : BaseThemeWindow(parent)
{
}

RoomManagerWindow::~RoomManagerWindow() = default;

UIBaseWindow* RoomManagerWindow::creatorOfRoomManagerWindow(UIBaseWindow* parent)
{
    return new RoomManagerWindow(parent);
}

RoomManagerWindow* RoomManagerWindow::create()
{
    companions::registerCompanionClasses();
    return chat::buildLayoutWindow<RoomManagerWindow>(kLayout, nullptr);
}

void RoomManagerWindow::ui_setup()
{
    BaseThemeWindow::ui_setup();
    m_openKeyWordCheckBox = findRequiredChild<UICheckBoxControl>(this, QStringLiteral("openKeyWordCheckBox"));
    m_keywordTextEdit = findRequiredChild<UITextEditControlEx>(this, QStringLiteral("keywordTextEdit"));
    // The limit is for the text as a whole, not for a single word.
    if (m_keywordTextEdit)
        m_keywordTextEdit->setMaxLength(companions::tuning::kKeyWordTextLength);
    if (auto* button = findRequiredChild<UIButtonControl>(this, QStringLiteral("cancelButton")))
        connect(button, &UIButtonControl::clicked, this, &RoomManagerWindow::on_cancelButton_clicked);
    if (auto* button = findRequiredChild<UIButtonControl>(this, QStringLiteral("okButton")))
        connect(button, &UIButtonControl::clicked, this, &RoomManagerWindow::on_okButton_clicked);
}

void RoomManagerWindow::init(DataCenter* dataCenter, ServerCommu* serverCommu, ServerEvent* serverEvent)
{
    m_dataCenter = dataCenter;
    m_serverCommu = serverCommu;
    connect(serverEvent, &ServerEvent::sigQueryKeyWordListResp, this, &RoomManagerWindow::on_sigQueryKeyWordListResp);
    connect(serverEvent, &ServerEvent::sigQueryKeyWordSwitchResp, this,
            &RoomManagerWindow::on_sigQueryKeyWordSwitchResp);
    // The stored state is shown before the requests go out, so the window has content while the
    // replies are pending, and also when there is no room.
    m_dataCenter->setWindowShowStatus(Data::RoomManagerWindow, true);
    showStoredState();
    const quint32 roomId = quint32(m_dataCenter->userInfo().roomId);
    if (roomId == 0)
        return;
    m_serverCommu->reqQueryKeyWordSwitch(roomId);
    m_serverCommu->reqQueryKeyWordList(roomId);
}

void RoomManagerWindow::closeEvent(QCloseEvent* event)
{
    BaseThemeWindow::closeEvent(event);
    if (m_dataCenter)
        m_dataCenter->setWindowShowStatus(Data::RoomManagerWindow, false);
}

// Redraws both controls whichever reply came. Text or a switch changed but not yet sent gives way
// to the stored state.
void RoomManagerWindow::showStoredState()
{
    const DataCenter* store = m_dataCenter;
    if (!store)
        return;
    if (m_keywordTextEdit) {
        m_keywordTextEdit->clear();
        m_keywordTextEdit->setPlainText(store->keyWordList().join(QLatin1String(companions::tuning::kKeyWordSeparator)));
    }
    if (m_openKeyWordCheckBox)
        m_openKeyWordCheckBox->setCheckState(store->isKeyWordSwitchOn() ? Qt::Checked : Qt::Unchecked);
}

void RoomManagerWindow::on_sigQueryKeyWordListResp()
{
    showStoredState();
}

void RoomManagerWindow::on_sigQueryKeyWordSwitchResp()
{
    showStoredState();
}

void RoomManagerWindow::on_okButton_clicked()
{
    // Before init there is no data center; that counts as room 0, and "ok" then only closes.
    const quint32 roomId = m_dataCenter ? quint32(m_dataCenter->userInfo().roomId) : 0;
    if (roomId != 0) {
        // A missing check box counts as off.
        const bool on = m_openKeyWordCheckBox && m_openKeyWordCheckBox->checkState() == Qt::Checked;
        // Empty parts stay: "a||b" and a trailing "|" send empty words.
        const QStringList words = (m_keywordTextEdit ? m_keywordTextEdit->plainText() : QString())
                                      .split(QLatin1String(companions::tuning::kKeyWordSeparator), Qt::KeepEmptyParts,
                                             Qt::CaseSensitive);
        // An empty field is sent as a list of one empty word, since a split that keeps empty parts
        // yields at least one.
        m_serverCommu->reqKeyWordListSetting(roomId, words);
        m_serverCommu->reqSwitchKeyWord(roomId, on);
    }
    close();
}

void RoomManagerWindow::on_cancelButton_clicked()
{
    close();
}
