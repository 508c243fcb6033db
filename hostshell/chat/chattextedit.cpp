#include "chattextedit.h"

#include "chatmessage.h"
#include "chatresources.h"
#include "chattuning.h"
#include "emotioncopypastehandler.h"
#include "emotionintellisenseinputhandler.h"

#include "richtextedit.h"
#include "richtextformat.h"
#include "uirichtextedit_p.h"

#include "uimenu.h"

#include "logger.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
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
    std::deque<chattextedit::MessageRecord> messages;  // waiting, oldest first
    qsizetype queuedBytes = 0;
    // What the document shows, oldest first; a line's block holds its index.
    std::deque<chattextedit::MessageRecord> written;
    qsizetype writtenBytes = 0;
    int appendedCount = 0;  // written since the last clearing
    quint32 menuUid = 0;
    quint64 dropped = 0;         // since the view was made
    quint64 droppedInBurst = 0;  // since the queue was last empty
    // The open ban menu, as a widget: its filtered events come also while it
    // is taken down, when it is a menu no more.
    QPointer<QWidget> banMenu;
    // The reader is within kStickToBottomSlack of the bottom: the view keeps
    // to its newest line, also while lines written earlier are still being
    // laid out (after the view was shown or resized the layout finishes
    // later, and the bottom moves down under a reader who did not move).
    bool followsNewest = true;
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
    // The widget outlives this part of the view: it tells it nothing more.
    if (RichTextEdit* widget = realWidget()) {
        widget->removeEventFilter(this);
        widget->verticalScrollBar()->disconnect(this);
        disconnect(widget, &RichTextEdit::textEditCleared, this, nullptr);
    }
    if (d->banMenu) {
        d->banMenu->removeEventFilter(this);
        delete d->banMenu.data();
    }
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
    if (RichTextEdit* widget = realWidget()) {
        // Nothing is edited here: an undo history would only copy every line.
        widget->document()->setUndoRedoEnabled(false);
        widget->installEventFilter(this);
        // However the document is emptied, its lines' records go with it.
        connect(widget, &RichTextEdit::textEditCleared, this, &ChatTextEdit::forgetWrittenMessages);
        QScrollBar* bar = widget->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            d_func()->followsNewest = value + chat::tuning::kStickToBottomSlack >= bar->maximum();
        });
        connect(bar, &QScrollBar::rangeChanged, this, [this] {
            if (d_func()->followsNewest)
                scrollToBottom();
        });
    }
}

void ChatTextEdit::appendMessage(std::unique_ptr<chattextedit::MessageBase> message)
{
    if (!message)
        return;
    ChatTextEditPrivate* d = d_func();
    switch (message->messageType()) {
    case chattextedit::MessageBase::ChatMessage:
        d->messages.push_back(chattextedit::MessageRecord::of(static_cast<const chattextedit::ChatMessageInfo&>(*message)));
        break;
    case chattextedit::MessageBase::GiftMessage:
        d->messages.push_back(chattextedit::MessageRecord::of(static_cast<const chattextedit::GiftMessageInfo&>(*message)));
        break;
    default:
        return;
    }
    d->queuedBytes += d->messages.back().bytes();
    while (d->messages.size() > 1
           && (int(d->messages.size()) > chat::tuning::kMaxQueuedMessages || d->queuedBytes > chat::tuning::kMaxQueuedBytes)) {
        d->queuedBytes -= d->messages.front().bytes();
        d->messages.pop_front();
        ++d->dropped;
        if (d->droppedInBurst++ == 0)
            logWarning("ChatTextEdit::appendMessage %s falls behind: the oldest waiting messages are dropped (at most "
                       "%d messages or %lld bytes wait)",
                       qPrintable(objectName()), chat::tuning::kMaxQueuedMessages,
                       static_cast<long long>(chat::tuning::kMaxQueuedBytes));
    }
    if (!d->appendTimer->isActive())
        d->appendTimer->start();
}

int ChatTextEdit::queuedMessageCount() const
{
    return int(d_func()->messages.size());
}

qsizetype ChatTextEdit::queuedBytes() const
{
    return d_func()->queuedBytes;
}

quint64 ChatTextEdit::droppedMessageCount() const
{
    return d_func()->dropped;
}

const std::deque<chattextedit::MessageRecord>& ChatTextEdit::writtenMessages() const
{
    return d_func()->written;
}

qsizetype ChatTextEdit::writtenBytes() const
{
    return d_func()->writtenBytes;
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
        if (d->droppedInBurst > 0)
            logWarning("ChatTextEdit %s dropped %llu waiting messages in the last burst", qPrintable(objectName()),
                       static_cast<unsigned long long>(d->droppedInBurst));
        d->droppedInBurst = 0;
        return;
    }
    const bool atBottom = d->followsNewest;
    const int count = messagesForThisTick();
    qsizetype characters = 0;
    for (int written = 0; written < count && !d->messages.empty(); ++written) {
        // The first message always goes, whatever its length.
        const qsizetype next = d->messages.front().characters();
        if (written > 0 && characters + next > chat::tuning::kMaxCharactersPerTick)
            break;
        characters += next;
        writeNextMessage();
    }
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
    chattextedit::MessageRecord message = std::move(d->messages.front());
    d->messages.pop_front();
    d->queuedBytes -= message.bytes();
    UIRichTextCursor cursor = beginMessage();
    cursor.block().setUserState(int(d->written.size()));
    if (message.type == chattextedit::MessageBase::GiftMessage)
        writeGiftLine(cursor, message);
    else
        writeChatLine(cursor, message);
    cursor.endEditBlock();
    d->writtenBytes += message.bytes();
    d->written.push_back(std::move(message));
}

void ChatTextEdit::forgetWrittenMessages()
{
    ChatTextEditPrivate* d = d_func();
    d->written.clear();
    d->writtenBytes = 0;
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
    // Left to right whatever the name and words hold: they are isolated
    // within the line and cannot turn it round.
    QTextBlockFormat line = cursor.blockFormat();
    line.setLayoutDirection(Qt::LeftToRight);
    cursor.setBlockFormat(line);
    return cursor;
}

void ChatTextEdit::writeChatLine(UIRichTextCursor& cursor, const chattextedit::MessageRecord& message)
{
    QTextCharFormat format;
    format.setFont(chatFont());
    if (message.isSelf) {
        format.setForeground(kOwnNameColor);
    } else {
        format.setForeground(kViewerNameColor);
        format.setProperty(richtext::SenderUidProperty, uint(message.uid));
    }
    cursor.insertTextWithinLimits(QStringLiteral("%1: ").arg(message.name), format);
    format.setForeground(kTextColor);
    // Through the inputs: emotion tags become pictures, the rest stays text.
    cursor.insertText(message.text, format);
}

void ChatTextEdit::writeGiftLine(UIRichTextCursor& cursor, const chattextedit::MessageRecord& message)
{
    QTextCharFormat format;
    format.setFont(chatFont());
    format.setForeground(kViewerNameColor);
    cursor.insertTextWithinLimits(message.name, format);
    cursor.insertPlainText(QStringLiteral(" "));
    format.setForeground(kTextColor);
    cursor.insertTextWithinLimits(tr("send "), format);
    cursor.insertPlainText(QStringLiteral(" "));
    // The record's picture is already at the size shown.
    cursor.insertImage(QStringLiteral("gift.%1").arg(message.giftId), message.giftImage, QTextImageFormat());
    cursor.insertPlainText(QStringLiteral(" "));
    format.setForeground(kGiftCountColor);
    cursor.insertTextWithinLimits(tr("*%1").arg(message.giftNum), format);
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

const chattextedit::MessageRecord* ChatTextEdit::messageAt(const QPoint& viewportPoint) const
{
    const QTextDocument* doc = document();
    QAbstractTextDocumentLayout* layout = doc ? doc->documentLayout() : nullptr;
    if (!layout)
        return nullptr;
    const QPointF at = mapToContents(viewportPoint);
    const QTextBlock block = doc->findBlock(layout->hitTest(at, Qt::FuzzyHit));
    if (!block.isValid() || block.userState() < 0)
        return nullptr;
    // The nearest line is the one under the point only when the point is on it.
    const QRectF line = layout->blockBoundingRect(block);
    if (at.y() < line.top() || at.y() >= line.bottom())
        return nullptr;
    const ChatTextEditPrivate* d = d_func();
    const size_t index = size_t(block.userState());
    return index < d->written.size() ? &d->written[index] : nullptr;
}

void ChatTextEdit::on_contextMenu(QContextMenuEvent* event)
{
    if (event)
        requestBanMenuAt(event->pos());
}

void ChatTextEdit::requestBanMenuAt(const QPoint& viewportPoint)
{
    const chattextedit::MessageRecord* message = messageAt(viewportPoint);
    // Only another viewer's chat line offers a ban.
    if (!message || !message->offersBan())
        return;
    ChatTextEditPrivate* d = d_func();
    d->menuUid = message->uid;
    Q_EMIT sigReqBanStatus(d->menuUid);
}

void ChatTextEdit::showBanMenu(bool banned)
{
    ChatTextEditPrivate* d = d_func();
    // One menu at a time, for the latest answer.
    if (d->banMenu)
        d->banMenu->close();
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
    menu->installEventFilter(this);
    d->banMenu = menu;
    menu->popup();
}

bool ChatTextEdit::eventFilter(QObject* watched, QEvent* event)
{
    ChatTextEditPrivate* d = d_func();
    RichTextEdit* widget = realWidget();
    if (widget && watched == widget && event->type() == QEvent::Show) {
        // Shown the first time, the widget brings its own text cursor into
        // sight, and that cursor stays at the top: the newest line is
        // brought into sight after it.
        d->followsNewest = true;
        QMetaObject::invokeMethod(this, &ChatTextEdit::showNewestLine, Qt::QueuedConnection);
    } else if (watched == d->banMenu && event->type() == QEvent::MouseButtonPress) {
        // An open popup takes every press, and one outside it only closes
        // it: a right click on another line would do nothing else. It asks
        // for that line's menu instead.
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint global = press->globalPosition().toPoint();
        QWidget* under = QApplication::widgetAt(global);
        QWidget* viewport = widget ? widget->viewport() : nullptr;
        if (press->button() == Qt::RightButton && viewport && under
            && (under == viewport || viewport->isAncestorOf(under)) && !d->banMenu->geometry().contains(global)) {
            d->banMenu->close();
            requestBanMenuAt(viewport->mapFromGlobal(global));
            return true;
        }
    }
    return UIRichTextEdit::eventFilter(watched, event);
}

void ChatTextEdit::showNewestLine()
{
    // Whatever the reader did before it was hidden.
    d_func()->followsNewest = true;
    scrollToBottom();
}

void ChatTextEdit::on_ban_triggered(bool)
{
    Q_EMIT sigSetBan(d_func()->menuUid);
}

void ChatTextEdit::on_cancelBan_triggered(bool)
{
    Q_EMIT sigCancelBan(d_func()->menuUid);
}
