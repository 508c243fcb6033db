#include "chattextedit.h"

#include "chatmessage.h"
#include "chatresources.h"
#include "chattuning.h"
#include "emotioncopypastehandler.h"
#include "emotionintellisenseinputhandler.h"

#include "richtextformat.h"
#include "uirichtextedit_p.h"

#include "uimenu.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextFrameFormat>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <memory>

namespace {

// The chat's font; where the first family is missing, font matching takes
// the next that has the glyphs.
QFont chatFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft Yahei"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(13);
    return font;
}

const QColor kOwnNameColor(255, 88, 88);
const QColor kViewerNameColor(90, 156, 239);
const QColor kTextColor(0, 0, 0);
const QColor kGiftCountColor(255, 122, 36);
constexpr double kMessageGapPx = 10.0;

} // namespace

class ChatTextEditPrivate : public UIRichTextEditPrivate {
public:
    QTimer* appendTimer = nullptr;  // child of the view
    std::deque<std::unique_ptr<chattextedit::MessageBase>> messages;  // oldest first
    int appendedCount = 0;  // written since the last clearing
    quint32 menuUid = 0;
};

ChatTextEdit::ChatTextEdit(QGraphicsItem* parent)
    : UIRichTextEdit(*new ChatTextEditPrivate, parent)
{
    init();
}

ChatTextEdit::~ChatTextEdit()
{
    ChatTextEditPrivate* d = d_func();
    if (d->appendTimer)
        d->appendTimer->stop();
    d->messages.clear();
}

UIControl* ChatTextEdit::creatorOfChatTextEdit(UIControl* parent)
{
    return new ChatTextEdit(parent);
}

void ChatTextEdit::init()
{
    chat::initChatResources();
    ChatTextEditPrivate* d = d_func();
    addIntellisenseInput(new EmotionIntellisenseInputHandler(this));
    addCopyPasteHandler(new EmotionCopyPasteHandler(this));
    d->appendTimer = new QTimer(this);
    d->appendTimer->setInterval(chat::tuning::kAppendIntervalMs);
    connect(d->appendTimer, &QTimer::timeout, this, &ChatTextEdit::on_appendMessageTimer_timeout);
    connect(this, &UIRichTextEdit::contextMenu, this, &ChatTextEdit::on_contextMenu);
}

void ChatTextEdit::appendMessage(chattextedit::MessageBase* message)
{
    if (!message)
        return;
    ChatTextEditPrivate* d = d_func();
    d->messages.emplace_back(message);
    if (!d->appendTimer->isActive())
        d->appendTimer->start();
}

int ChatTextEdit::queuedMessageCount() const
{
    return int(d_func()->messages.size());
}

quint32 ChatTextEdit::menuUid() const
{
    return d_func()->menuUid;
}

int ChatTextEdit::messagesForThisTick() const
{
    const int queued = int(d_func()->messages.size());
    if (queued <= chat::tuning::kSteadyQueueLength)
        return 1;
    const int share = (queued + chat::tuning::kBurstDrainTicks - 1) / chat::tuning::kBurstDrainTicks;
    return std::min(share, chat::tuning::kMaxMessagesPerTick);
}

void ChatTextEdit::on_appendMessageTimer_timeout()
{
    ChatTextEditPrivate* d = d_func();
    if (d->messages.empty()) {
        d->appendTimer->stop();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const bool atBottom = bar && bar->value() + chat::tuning::kStickToBottomSlack >= bar->maximum();
    for (int n = messagesForThisTick(); n > 0 && !d->messages.empty(); --n)
        writeNextMessage();
    if (atBottom)
        scrollToBottom();
}

void ChatTextEdit::writeNextMessage()
{
    ChatTextEditPrivate* d = d_func();
    // The message written right after a clearing is not counted: the view
    // holds at most 501 messages.
    if (++d->appendedCount > chat::tuning::kClearAfterMessages) {
        d->appendedCount = 0;
        clear();
    }
    std::unique_ptr<chattextedit::MessageBase> message = std::move(d->messages.front());
    d->messages.pop_front();
    switch (message->messageType()) {
    case chattextedit::MessageBase::ChatMessage:
        writeChatLine(static_cast<const chattextedit::ChatMessageInfo&>(*message));
        break;
    case chattextedit::MessageBase::GiftMessage:
        writeGiftLine(static_cast<const chattextedit::GiftMessageInfo&>(*message));
        break;
    default:
        break;
    }
}

UIRichTextCursor ChatTextEdit::beginMessage()
{
    UIRichTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    if (!document()->isEmpty()) {
        QTextFrameFormat gap;
        gap.setHeight(QTextLength(QTextLength::FixedLength, kMessageGapPx));
        cursor.insertFrame(gap);
        cursor.movePosition(QTextCursor::End);
    }
    return cursor;
}

void ChatTextEdit::writeChatLine(const chattextedit::ChatMessageInfo& message)
{
    UIRichTextCursor cursor = beginMessage();
    QTextCharFormat format;
    format.setFont(chatFont());
    if (message.isSelf) {
        format.setForeground(kOwnNameColor);
    } else {
        format.setForeground(kViewerNameColor);
        format.setProperty(richtext::SenderUidProperty, uint(message.uid));
    }
    cursor.insertTextWithinLimits(QStringLiteral("%1: ").arg(message.nickName), format);
    format.setForeground(kTextColor);
    // Through the inputs: emotion tags become pictures, the rest stays text.
    cursor.insertText(message.content, format);
    cursor.endEditBlock();
}

void ChatTextEdit::writeGiftLine(const chattextedit::GiftMessageInfo& message)
{
    UIRichTextCursor cursor = beginMessage();
    QTextCharFormat format;
    format.setFont(chatFont());
    format.setForeground(kViewerNameColor);
    cursor.insertTextWithinLimits(message.nickName, format);
    cursor.insertPlainText(QStringLiteral(" "));
    format.setForeground(kTextColor);
    cursor.insertTextWithinLimits(tr("send "), format);
    cursor.insertPlainText(QStringLiteral(" "));

    QImage picture = message.giftImage.isNull() ? giftFallbackImage(int(message.giftId)) : message.giftImage;
    if (!picture.isNull())
        picture = picture.scaled(chat::tuning::kGiftPictureSize, chat::tuning::kGiftPictureSize, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
    cursor.insertImage(QStringLiteral("gift.%1").arg(message.giftId), picture, QTextImageFormat());
    cursor.insertPlainText(QStringLiteral(" "));
    format.setForeground(kGiftCountColor);
    cursor.insertTextWithinLimits(tr("*%1").arg(message.giftNum), format);
    cursor.endEditBlock();
}

QImage ChatTextEdit::giftFallbackImage(int giftId)
{
    chat::initChatResources();
    switch (giftId) {
    case 1:
        return QImage(QStringLiteral(":/theme/gift/huanggua.png"));
    case 2:
        return QImage(QStringLiteral(":/theme/gift/bangbangtang.png"));
    case 3:
        return QImage(QStringLiteral(":/theme/gift/niu.png"));
    case 4:
        return QImage(QStringLiteral(":/theme/gift/powerbar.png"));
    default:
        return QImage();
    }
}

void ChatTextEdit::on_contextMenu(QContextMenuEvent* event)
{
    if (!event)
        return;
    const QTextCharFormat format = cursorForPosition(event->pos()).charFormat();
    // Only another viewer's chat line carries its sender.
    if (!format.hasProperty(richtext::SenderUidProperty))
        return;
    ChatTextEditPrivate* d = d_func();
    d->menuUid = format.property(richtext::SenderUidProperty).toUInt();
    Q_EMIT sigReqBanStatus(d->menuUid);
}

void ChatTextEdit::showBanMenu(bool banned)
{
    UIMenu* menu = UIMenu::createPopupMenu();
    menu->setObjectName(QStringLiteral("editMenu"));
    auto* action = new QAction(menu);
    if (banned) {
        action->setObjectName(QStringLiteral("cancelBan"));
        action->setIconText(tr("cancelBan"));
        connect(action, &QAction::triggered, this, &ChatTextEdit::on_cancelBan_triggered);
    } else {
        action->setObjectName(QStringLiteral("ban"));
        action->setIconText(tr("ban"));
        connect(action, &QAction::triggered, this, &ChatTextEdit::on_ban_triggered);
    }
    menu->addAction(action);
    menu->popup();
}

void ChatTextEdit::on_ban_triggered(bool)
{
    Q_EMIT sigSetBan(d_func()->menuUid);
}

void ChatTextEdit::on_cancelBan_triggered(bool)
{
    Q_EMIT sigCancelBan(d_func()->menuUid);
}
