#pragma once
// The base of every request and reply packet of the HTTP API: its JSON
// document, the common request header and the common reply fields.

#include "httpbodycodec.h"
#include "vvjsonrw.h"

#include <QByteArray>
#include <QString>

namespace protocol {

// The result code of a successful reply.
constexpr quint32 kSuccessCode = 2000000;
// The result code of a reply that could not be read.
constexpr quint32 kUndecodableCode = 1001;

// What reading a reply body came to. A reply that was read may still be a
// refusal: its result code says so.
struct [[nodiscard]] ReplyRead {
    ReplyFault fault = ReplyFault::None;

    bool isRead() const { return fault == ReplyFault::None; }
    const char* reason() const { return replyFaultText(fault); }
};

struct HttpPacketBase {
    HttpPacketBase() = default;
    virtual ~HttpPacketBase();
    HttpPacketBase(const HttpPacketBase&) = delete;
    HttpPacketBase& operator=(const HttpPacketBase&) = delete;

    // Writes the common header: id, encrypt, sign and client. Requests call
    // it first, then write their fields under "data".
    virtual void marshal();
    // Unscrambles, inflates and parses a reply body, reads state/code and
    // state/msg, then the reply's own fields (readFields). A body that
    // cannot be read leaves code 1001 and every field at its default; the
    // result says why.
    ReplyRead unmarshal(const QByteArray& data);
    virtual bool isSuccess() const;

    quint32 code() const { return resultCode; }

    VVJsonRW json;
    quint32 resultCode = kUndecodableCode;
    QString msg;

protected:
    // A reply's fields under "data", read from json once the common fields
    // are in (with no document every read gives its default).
    virtual void readFields();
};

} // namespace protocol
