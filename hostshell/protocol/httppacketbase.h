#pragma once
// The base of every request and reply packet of the HTTP API: its JSON
// document, the common request header and the common reply fields.

#include "vvjsonrw.h"

#include <QByteArray>
#include <QString>

namespace protocol {

// The result code of a successful reply.
constexpr quint32 kSuccessCode = 2000000;
// The result code of a reply that could not be read.
constexpr quint32 kUndecodableCode = 1001;

struct HttpPacketBase {
    HttpPacketBase() = default;
    virtual ~HttpPacketBase();
    HttpPacketBase(const HttpPacketBase&) = delete;
    HttpPacketBase& operator=(const HttpPacketBase&) = delete;

    // Writes the common header: id, encrypt, sign and client. Requests call
    // it first, then write their fields under "data".
    virtual void marshal();
    // Unscrambles, inflates and parses a reply body, then reads state/code
    // and state/msg. Replies call it first, then read their fields.
    virtual void unmarshal(const QByteArray& data);
    virtual bool isSuccess() const;

    quint32 code() const { return resultCode; }

    VVJsonRW json;
    quint32 resultCode = kUndecodableCode;
    QString msg;
};

} // namespace protocol
