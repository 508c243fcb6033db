#pragma once
// The read-only view in which the chat window shows the room's chat lines
// and gifts: a rich-text control that writes the messages it is given on a
// timer (one per tick, more while a burst waits, so the window never
// freezes and never falls ever further behind), empties itself after 500
// messages, shows chat lines with emotion pictures and gift lines with the
// gift's picture, and asks for a ban menu when another viewer's line is
// right-clicked.
//
// The view keeps a record of every message it holds (chatmessage.h): those
// waiting, at most kMaxQueuedMessages and kMaxQueuedBytes of them (above
// that the oldest waiting ones are dropped, and counted in the log), and
// those written, from which the document is made and the line under the
// pointer is known. A tick writes at most kMaxCharactersPerTick characters.
// Names and words are inserted as text, never read as markup.
//
// Shown (its window shown, or its tab selected), the view shows its newest
// line; from then on it follows new lines while the reader stays within
// kStickToBottomSlack of the bottom. GUI thread only.

#include "chatmessage.h"
#include "uirichtextedit.h"

#include <QImage>

#include <deque>
#include <memory>

class ChatTextEditPrivate;

class ChatTextEdit : public UIRichTextEdit {
    Q_OBJECT
public:
    explicit ChatTextEdit(QGraphicsItem* parent = nullptr);
    ~ChatTextEdit() override;

    static UIControl* creatorOfChatTextEdit(UIControl* parent);

    // Queues the message's record and starts the writing.
    void appendMessage(std::unique_ptr<chattextedit::MessageBase> message);
    // The ban menu for the viewer last right-clicked, at the mouse: "ban"
    // when not banned, "cancelBan" when banned. It replaces a ban menu still
    // open.
    void showBanMenu(bool banned);

    int queuedMessageCount() const;
    qsizetype queuedBytes() const;
    // Waiting messages dropped since the view was made.
    quint64 droppedMessageCount() const;
    // The messages the document shows, oldest first, and their bytes.
    const std::deque<chattextedit::MessageRecord>& writtenMessages() const;
    qsizetype writtenBytes() const;
    // The message whose line is under a point of the widget's viewport, or
    // null (a gap, empty space).
    const chattextedit::MessageRecord* messageAt(const QPoint& viewportPoint) const;
    // The viewer under the last right click.
    quint32 menuUid() const;

    // The built-in picture of gifts 1 to 4; a null image for other ids.
    static QImage giftFallbackImage(int giftId);

Q_SIGNALS:
    void sigReqBanStatus(quint32 kXid);
    void sigSetBan(quint32 kXid);
    void sigCancelBan(quint32 kXid);

public Q_SLOTS:
    // The control's context-menu report (its edit menu switched off).
    void on_contextMenu(QContextMenuEvent* event);
    void on_ban_triggered(bool checked);
    void on_cancelBan_triggered(bool checked);
    void on_appendMessageTimer_timeout();

protected:
    // The widget being shown, and right clicks outside an open ban menu.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UI_DECLARE_PRIVATE(ChatTextEdit)
    void init();
    // How many messages the next tick writes.
    int messagesForThisTick() const;
    void writeNextMessage();
    UIRichTextCursor beginMessage();
    void writeChatLine(UIRichTextCursor& cursor, const chattextedit::MessageRecord& message);
    void writeGiftLine(UIRichTextCursor& cursor, const chattextedit::MessageRecord& message);
    // Asks for the ban menu of the line under a viewport point, if it offers one.
    void requestBanMenuAt(const QPoint& viewportPoint);
    void showNewestLine();
    void forgetWrittenMessages();
};
