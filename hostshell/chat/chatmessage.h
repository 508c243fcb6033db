#pragma once
// The messages the chat window hands to a chat view (a viewer's chat line
// or a gift), and the record the view keeps of each: the view takes the
// message over in appendMessage and keeps only its record, made safe to
// show there.
//
// A record's name and words are bounded and cannot pose as another line:
// line breaks and other control characters become spaces, bidirectional
// controls are removed (and a name or words holding right-to-left letters
// is isolated, so it cannot reorder the rest of the line), zero-width
// characters are removed from names, and stacks of combining marks are cut.

#include <QImage>
#include <QObject>
#include <QString>

namespace chattextedit {

class MessageBase : public QObject {
    Q_OBJECT
public:
    enum Type { ChatMessage = 0, GiftMessage = 1 };

    virtual int messageType() const = 0;
};

class ChatMessageInfo : public MessageBase {
    Q_OBJECT
public:
    int messageType() const override { return ChatMessage; }

    quint32 roomId = 0;
    quint32 uid = 0;  // the sender
    QString content;
    QString nickName;
    bool isSelf = false;  // the sender is the logged-in account
};

class GiftMessageInfo : public MessageBase {
    Q_OBJECT
public:
    int messageType() const override { return GiftMessage; }

    quint32 roomId = 0;
    quint32 uid = 0;
    quint32 giftId = 0;
    quint32 giftNum = 0;
    QString nickName;
    QImage giftImage;  // may be null
};

// A message as a chat view keeps it, queued and written.
struct MessageRecord {
    // A chat line's record; `name` and `text` are cut and neutralised.
    static MessageRecord of(const ChatMessageInfo& message);
    // A gift's record; its picture fits the gift square (the built-in one
    // when the message has none).
    static MessageRecord of(const GiftMessageInfo& message);

    // What the record holds in memory, its picture counted whole.
    qsizetype bytes() const;
    // Characters of text the view lays out for it.
    qsizetype characters() const { return name.size() + text.size(); }
    // The sender may be banned from this line: another viewer's chat line.
    bool offersBan() const { return type == MessageBase::ChatMessage && !isSelf; }

    MessageBase::Type type = MessageBase::ChatMessage;
    quint32 roomId = 0;
    quint32 uid = 0;
    bool isSelf = false;
    QString name;
    QString text;  // chat lines only
    quint32 giftId = 0;
    quint32 giftNum = 0;
    QImage giftImage;
};

// A viewer's name or words as a view shows them (see the top of this file).
QString shownName(const QString& name);
QString shownText(const QString& text);

} // namespace chattextedit
