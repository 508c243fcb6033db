#pragma once
// The body codec of the HTTP API: gzip, then the scrambled frame.

#include <QByteArray>

namespace protocol {

// Why a reply body gave no JSON text.
enum class ReplyFault {
    None = 0,
    EmptyBody,    // nothing arrived
    BadScramble,  // not a frame of the response key, or its check bytes differ
    BadGzip,      // the payload is no complete gzip stream
    OverBound,    // it inflates beyond tuning::kMaxReplyBodyBytes
    BadJson,      // the text does not parse (told by the packet)
};
const char* replyFaultText(ReplyFault fault);

struct DecodedReplyBody {
    ReplyFault fault = ReplyFault::None;
    QByteArray text;  // the JSON text; empty unless fault is None
};

// The JSON text of a reply body: unscrambled with the response key, then
// inflated within tuning::kMaxReplyBodyBytes.
DecodedReplyBody decodeReplyBody(const QByteArray& data);

} // namespace protocol

// Scrambled request frame of the bytes (request key, type 14); empty for
// empty input or on failure.
QByteArray encodeHttpBody(const QByteArray& data);
// Payload of a reply frame (response key); empty when the bytes are not a
// frame or its check bytes do not match.
QByteArray decodeHttpBody(const QByteArray& data);

// A gzip stream of the bytes; empty on failure. Bodies of any size.
QByteArray gzipCompress(const QByteArray& data);
// The bytes of a gzip (or zlib) stream; empty on failure, with a log line
// when the stream would inflate beyond what any reply can be.
QByteArray gzipUncompress(const QByteArray& data);
