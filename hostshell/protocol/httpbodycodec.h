#pragma once
// The body codec of the HTTP API: gzip, then the scrambled frame.

#include <QByteArray>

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
