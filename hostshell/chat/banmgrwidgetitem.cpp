/*
 * Builds a ban row from its XML layout and runs its one-shot unban link. setUserInfo stores the id
 * that a later click sends out through sigCancelBanClicked, so it has to run before the row can be
 * clicked. m_cancelled holds the link's state: a click sets it and restore() clears it.
 */
#include "banmgrwidgetitem.h"

#include "chatmessage.h"
#include "chatresources.h"

#include "uichildlookup.h"
#include "uilabelcontrol.h"
#include "xmluibuilder.h"

namespace {

const QString kLayout = QStringLiteral(":/layout/banmgrwidgetitem.xml");
const QColor kLinkColor(76, 137, 237);
const QColor kCancelledColor(217, 217, 217, 255);

} // namespace

BanMgrWidgetItem::BanMgrWidgetItem(QGraphicsItem* parent)
    : UIControl(parent)
{
    // The layout is read from the Qt resources, so this runs before createFromFile; the labels can
    // be looked up only after that.
    chat::initChatResources();
    setLayout(HBox);
    setAcceptHoverEvents(true);
    XmlUIBuilder::createFromFile(kLayout, this);
    m_userNickLabel = findRequiredChild<UILabelControl>(this, QStringLiteral("userNickLabel"));
    m_banClickLabel = findRequiredChild<UILabelControl>(this, QStringLiteral("banClickLabel"));
    if (m_banClickLabel)
        connect(m_banClickLabel, &UILabelControl::clicked, this, &BanMgrWidgetItem::on_banClickLabel_clicked);
}

UIControl* BanMgrWidgetItem::creatorOfBanMgrWidgetItem(UIControl* parent)
{
    return new BanMgrWidgetItem(parent);
}

void BanMgrWidgetItem::setUserInfo(quint32 kxid, const QString& nickName)
{
    m_kxid = kxid;
    // A name the viewer chose, shown as a chat line shows it: bounded, on
    // one line, unable to reorder the row.
    if (m_userNickLabel)
        m_userNickLabel->setText(chattextedit::shownName(nickName));
}

QString BanMgrWidgetItem::nickName() const
{
    // The name as the label shows it, not as it was passed in: a long one comes back cut.
    return m_userNickLabel ? m_userNickLabel->text() : QString();
}

void BanMgrWidgetItem::on_banClickLabel_clicked()
{
    if (m_cancelled)
        return;
    if (m_banClickLabel) {
        m_banClickLabel->setText(tr("had canceled ban"));
        m_banClickLabel->setTextColor(kCancelledColor);
        m_banClickLabel->setAcceptClick(false);
    }
    // Set before the emit, so that a handler calling restore() at once is not overruled.
    m_cancelled = true;
    Q_EMIT sigCancelBanClicked(m_kxid);
}

void BanMgrWidgetItem::restore()
{
    m_cancelled = false;
    if (!m_banClickLabel)
        return;
    m_banClickLabel->setText(tr("cancel aban"));
    m_banClickLabel->setTextColor(kLinkColor);
    m_banClickLabel->setAcceptClick(true);
}
