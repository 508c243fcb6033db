/*
 * Deflates a buffer in one call, sized by zlib's own upper bound, and inflates one in a loop that
 * enlarges its output until the stream ends or the caller's limit is met. Both work in a local
 * array and assign it to the output only on success. Once a stream's init has succeeded, a guard
 * ends it on every way out. The output must be another object than the input, because it is
 * cleared before the input is read.
 */
#include "gzip.h"

#include <zlib.h>

#include <memory>

namespace {

// windowBits 15 (the largest window) plus 16: write a gzip wrapper.
constexpr int kDeflateGzipWindowBits = 15 + 16;
// windowBits 15 plus 32: detect a gzip or a zlib wrapper.
constexpr int kInflateAutoWindowBits = 15 + 32;
constexpr int kDeflateMemLevel = 8;
// Bodies are small; the first output guess grows by doubling.
constexpr size_t kInflateFirstGuessBytes = 4096;
constexpr size_t kInflateGuessFactor = 4;

struct DeflateEnd {
    void operator()(z_stream* stream) const { deflateEnd(stream); }
};
struct InflateEnd {
    void operator()(z_stream* stream) const { inflateEnd(stream); }
};

} // namespace

namespace GZip {

bool compress(const QByteArray& input, QByteArray& output)
{
    output.clear();
    z_stream stream{};
    // The guard comes after this check, so deflateEnd runs only on a stream that was set up.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kDeflateGzipWindowBits, kDeflateMemLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    std::unique_ptr<z_stream, DeflateEnd> guard(&stream);
    // deflateBound gives the worst case for a single Z_FINISH call, which is why no output loop is
    // needed. Any status but Z_STREAM_END is then a failure.
    const uLong bound = deflateBound(&stream, static_cast<uLong>(input.size()));
    QByteArray result(static_cast<qsizetype>(bound), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(result.data());
    stream.avail_out = static_cast<uInt>(result.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        return false;
    result.truncate(static_cast<qsizetype>(stream.total_out));
    output = result;
    return true;
}

InflateStatus inflateBounded(const QByteArray& input, QByteArray& output, size_t maxOutputBytes)
{
    output.clear();
    if (input.isEmpty())
        return InflateStatus::Damaged;
    z_stream stream{};
    if (inflateInit2(&stream, kInflateAutoWindowBits) != Z_OK)
        return InflateStatus::Damaged;
    std::unique_ptr<z_stream, InflateEnd> guard(&stream);
    // With a limit of 10000, 500 input bytes give 2000, raised to 4096, and 3000 give 12000, cut
    // to 10000.
    size_t capacity = static_cast<size_t>(input.size()) * kInflateGuessFactor;
    if (capacity < kInflateFirstGuessBytes)
        capacity = kInflateFirstGuessBytes;
    if (capacity > maxOutputBytes)
        capacity = maxOutputBytes;
    QByteArray result(static_cast<qsizetype>(capacity), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = static_cast<uInt>(input.size());
    for (;;) {
        // The write position is worked out anew on each round, because the resize below can move
        // the array.
        stream.next_out = reinterpret_cast<Bytef*>(result.data()) + stream.total_out;
        stream.avail_out = static_cast<uInt>(static_cast<size_t>(result.size()) - stream.total_out);
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            break;
        // Z_BUF_ERROR only says that no progress was possible; the space left over then tells a
        // cut input from a full output.
        if (status != Z_OK && status != Z_BUF_ERROR)
            return InflateStatus::Damaged;
        if (stream.avail_out > 0)
            return InflateStatus::Damaged;  // input ran out before the end of the stream
        // Full at the limit with more to come: refused without inflating the rest.
        if (static_cast<size_t>(result.size()) >= maxOutputBytes)
            return InflateStatus::TooLarge;
        // The size is below the limit here, so each round gains room: under a limit of 10000, 4096
        // becomes 8192, then 10000.
        size_t grown = static_cast<size_t>(result.size()) * 2;
        if (grown > maxOutputBytes)
            grown = maxOutputBytes;
        result.resize(static_cast<qsizetype>(grown));
    }
    result.truncate(static_cast<qsizetype>(stream.total_out));
    output = result;
    return InflateStatus::Inflated;
}

bool uncompress(const QByteArray& input, QByteArray& output, size_t maxOutputBytes)
{
    return inflateBounded(input, output, maxOutputBytes) == InflateStatus::Inflated;
}

} // namespace GZip
