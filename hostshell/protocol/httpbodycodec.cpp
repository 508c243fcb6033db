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
    if (!GZip::uncompress(data, plain, protocol::tuning::kMaxInflatedBytes)) {
        if (!data.isEmpty())
            logWarning("gzipUncompress: %lld bytes are no complete gzip stream of at most %zu bytes",
                       static_cast<long long>(data.size()), protocol::tuning::kMaxInflatedBytes);
        return {};
    }
    return plain;
}
