#include "roommanagerwindow.h"

#include "companionresources.h"
#include "companionstuning.h"

#include "layoutwindow.h"

#include "sdk.h"

#include "datacenter.h"
#include "servercommu.h"
#include "serverevent.h"

#include "uibuttoncontrol.h"
#include "uicheckboxcontrol.h"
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
    m_openKeyWordCheckBox = findChild<UICheckBoxControl*>(QStringLiteral("openKeyWordCheckBox"));
    m_keywordTextEdit = findChild<UITextEditControlEx*>(QStringLiteral("keywordTextEdit"));
    if (m_keywordTextEdit)
        m_keywordTextEdit->setMaxLength(companions::tuning::kKeyWordTextLength);
    if (auto* button = findChild<UIButtonControl*>(QStringLiteral("cancelButton")))
        connect(button, &UIButtonControl::clicked, this, &RoomManagerWindow::on_cancelButton_clicked);
    if (auto* button = findChild<UIButtonControl*>(QStringLiteral("okButton")))
        connect(button, &UIButtonControl::clicked, this, &RoomManagerWindow::on_okButton_clicked);
}

void RoomManagerWindow::init()
{
    Sdk* sdk = Sdk::instance();
    if (!sdk)
        return;
    ServerEvent* serverEvent = sdk->serverEvent();
    connect(serverEvent, &ServerEvent::sigQueryKeyWordListResp, this, &RoomManagerWindow::on_sigQueryKeyWordListResp);
    connect(serverEvent, &ServerEvent::sigQueryKeyWordSwitchResp, this,
            &RoomManagerWindow::on_sigQueryKeyWordSwitchResp);
    sdk->dataCenter()->setWindowShowStatus(Data::RoomManagerWindow, true);
    showStoredState();
    const quint32 roomId = quint32(sdk->dataCenter()->userInfo().roomId);
    if (roomId == 0)
        return;
    sdk->serverCommu()->reqQueryKeyWordSwitch(roomId);
    sdk->serverCommu()->reqQueryKeyWordList(roomId);
}

void RoomManagerWindow::closeEvent(QCloseEvent* event)
{
    BaseThemeWindow::closeEvent(event);
    if (Sdk* sdk = Sdk::instance())
        sdk->dataCenter()->setWindowShowStatus(Data::RoomManagerWindow, false);
}

void RoomManagerWindow::showStoredState()
{
    const Sdk* sdk = Sdk::instance();
    if (!sdk)
        return;
    const DataCenter* store = sdk->dataCenter();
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
    Sdk* sdk = Sdk::instance();
    const quint32 roomId = sdk ? quint32(sdk->dataCenter()->userInfo().roomId) : 0;
    if (roomId != 0) {
        const bool on = m_openKeyWordCheckBox && m_openKeyWordCheckBox->checkState() == Qt::Checked;
        // Empty parts stay: "a||b" and a trailing "|" send empty words.
        const QStringList words = (m_keywordTextEdit ? m_keywordTextEdit->plainText() : QString())
                                      .split(QLatin1String(companions::tuning::kKeyWordSeparator), Qt::KeepEmptyParts,
                                             Qt::CaseSensitive);
        sdk->serverCommu()->reqKeyWordListSetting(roomId, words);
        sdk->serverCommu()->reqSwitchKeyWord(roomId, on);
    }
    close();
}

void RoomManagerWindow::on_cancelButton_clicked()
{
    close();
}
