#pragma once
// The messages the chat window hands to a chat view: a viewer's chat line
// or a gift. The view owns a message from appendMessage on and deletes it
// once written.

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

} // namespace chattextedit
