/*
 * Wraps request bytes into scrambled frames and takes reply frames back to JSON text, with gzip as
 * a separate step for requests. The free functions report failure as an empty array, while
 * decodeReplyBody runs both reply steps in order, stops at the first that fails and names it in
 * the fault.
 */
#include "httpbodycodec.h"

#include "bodyscrambler.h"
#include "gzip.h"
#include "protocoltuning.h"

#include "logger.h"

namespace {

const unsigned char* bytesOf(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// The call that gives `result` also fills `buffer`, and it has finished before this body starts.
// The bytes are copied out first, since release() runs on success and failure alike.
QByteArray takeBuffer(int result, ScrambleBuffer& buffer)
{
    QByteArray bytes;
    if (result == ScrambleOk)
        bytes = QByteArray(reinterpret_cast<const char*>(buffer.data), buffer.length);
    buffer.release();
    return bytes;
}

} // namespace

QByteArray encodeHttpBody(const QByteArray& data)
{
    // The scrambler takes its length as an int, so a larger size would be cut by the cast below.
    if (data.size() > INT32_MAX)
        return {};
    ScrambleBuffer buffer;
    return takeBuffer(scrambleEncodeToBuffer(buffer, bytesOf(data), static_cast<int>(data.size())), buffer);
}

QByteArray decodeHttpBody(const QByteArray& data)
{
    if (data.size() > INT32_MAX)
        return {};
    ScrambleBuffer buffer;
    return takeBuffer(scrambleDecodeToBuffer(buffer, bytesOf(data), static_cast<int>(data.size())), buffer);
}

QByteArray gzipCompress(const QByteArray& data)
{
    QByteArray compressed;
    if (!GZip::compress(data, compressed)) {
        logError("gzipCompress failed for %lld bytes", static_cast<long long>(data.size()));
        return {};
    }
    return compressed;
}

QByteArray gzipUncompress(const QByteArray& data)
{
    QByteArray plain;
    if (!GZip::uncompress(data, plain, protocol::tuning::kMaxReplyBodyBytes)) {
        // Empty input fails without a log line. A stream that holds zero bytes also returns an
        // empty array, so callers cannot tell it from a failure.
        if (!data.isEmpty())
            logWarning("gzipUncompress: %lld bytes are no complete gzip stream of at most %zu bytes",
                       static_cast<long long>(data.size()), protocol::tuning::kMaxReplyBodyBytes);
        return {};
    }
    return plain;
}

namespace protocol {

const char* replyFaultText(ReplyFault fault)
{
    switch (fault) {
    case ReplyFault::None: return "none";
    case ReplyFault::EmptyBody: return "empty body";
    case ReplyFault::BadScramble: return "not a scrambled frame of the response key";
    case ReplyFault::BadGzip: return "no complete gzip stream";
    case ReplyFault::OverBound: return "inflates beyond its bound";
    case ReplyFault::BadJson: return "not JSON";
    }
    // Reached only by a value that is none of the enumerators.
    return "unknown";
}

DecodedReplyBody decodeReplyBody(const QByteArray& data)
{
    if (data.isEmpty())
        return {ReplyFault::EmptyBody, {}};
    const QByteArray payload = decodeHttpBody(data);
    // decodeHttpBody tells of failure only through an empty array, so emptiness is the whole test.
    if (payload.isEmpty())
        return {ReplyFault::BadScramble, {}};
    DecodedReplyBody body;
    switch (GZip::inflateBounded(payload, body.text, tuning::kMaxReplyBodyBytes)) {
    // The fault keeps its default None.
    case GZip::InflateStatus::Inflated: break;
    case GZip::InflateStatus::Damaged: body.fault = ReplyFault::BadGzip; break;
    case GZip::InflateStatus::TooLarge:
        logWarning("decodeReplyBody a reply of %lld bytes inflates beyond %zu bytes: refused",
                   static_cast<long long>(data.size()), tuning::kMaxReplyBodyBytes);
        body.fault = ReplyFault::OverBound;
        break;
    }
    if (body.fault != ReplyFault::None)
        body.text.clear();
    return body;
}

} // namespace protocol
