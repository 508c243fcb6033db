#pragma once
// gzip streams through zlib: what the system's outside compression library
// provided.

#include <QByteArray>

#include <cstddef>

namespace GZip {

// A gzip stream of `input`. False when zlib fails (out of memory).
bool compress(const QByteArray& input, QByteArray& output);

enum class InflateStatus {
    Inflated,  // `output` holds the whole stream
    Damaged,   // not a gzip or zlib stream, damaged, or cut before its end
    TooLarge,  // the stream holds more than the limit
};

// The bytes of a gzip or zlib stream, up to the end of the stream (bytes
// after it are ignored), at most `maxOutputBytes` of them. Inflation stops
// as soon as the output would pass the limit, so a small bomb costs no more
// than the limit. `output` is empty unless the status is Inflated.
InflateStatus inflateBounded(const QByteArray& input, QByteArray& output, size_t maxOutputBytes);
// inflateBounded() as a yes or no.
bool uncompress(const QByteArray& input, QByteArray& output, size_t maxOutputBytes);


} // namespace GZip
