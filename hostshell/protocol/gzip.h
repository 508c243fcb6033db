#pragma once
// gzip streams through zlib: what the system's outside compression library
// provided.

#include <QByteArray>

#include <cstddef>

namespace GZip {

// A gzip stream of `input`. False when zlib fails (out of memory).
bool compress(const QByteArray& input, QByteArray& output);
// The bytes of a gzip or zlib stream, up to the end of the stream (bytes
// after it are ignored). False for a damaged or cut stream, or when the
// result would exceed `maxOutputBytes`.
bool uncompress(const QByteArray& input, QByteArray& output, size_t maxOutputBytes);

// How an inflate ended, for callers that report why a body was refused.
enum class InflateResult { Done, Damaged, OverBound };
// As uncompress, telling a damaged or cut stream from one that would exceed
// `maxOutputBytes`.
InflateResult uncompressBounded(const QByteArray& input, QByteArray& output, size_t maxOutputBytes);

} // namespace GZip
