#pragma once
// The read-only view in which the chat window shows the room's chat lines
// and gifts: a rich-text control that writes the messages it is given on a
// timer (one per tick, more while a burst waits, so the window never
// freezes and never falls ever further behind), empties itself after 500
// messages, shows chat lines with emotion pictures and gift lines with the
// gift's picture, and asks for a ban menu when the sender's name or words
// of another viewer's line are right-clicked.
//
// Names and words are inserted as text, never read as markup. GUI thread
// only.

#include "uirichtextedit.h"

#include <QImage>

class ChatTextEditPrivate;

namespace chattextedit {
class MessageBase;
class ChatMessageInfo;
class GiftMessageInfo;
} // namespace chattextedit

class ChatTextEdit : public UIRichTextEdit {
    Q_OBJECT
public:
    explicit ChatTextEdit(QGraphicsItem* parent = nullptr);
    ~ChatTextEdit() override;

    static UIControl* creatorOfChatTextEdit(UIControl* parent);

    // Queues the message (the view owns it from now on) and starts the
    // writing.
    void appendMessage(chattextedit::MessageBase* message);
    // The ban menu for the viewer last right-clicked, at the mouse: "ban"
    // when not banned, "cancelBan" when banned.
    void showBanMenu(bool banned);

    int queuedMessageCount() const;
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

private:
    UI_DECLARE_PRIVATE(ChatTextEdit)
    void init();
    // How many messages the next tick writes.
    int messagesForThisTick() const;
    void writeNextMessage();
    UIRichTextCursor beginMessage();
    void writeChatLine(const chattextedit::ChatMessageInfo& message);
    void writeGiftLine(const chattextedit::GiftMessageInfo& message);
};
