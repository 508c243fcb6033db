#pragma once
// Chat frames on the TCP stream: header (2), body length (4, big-endian),
// body. Reads arrive cut anywhere: the reader keeps what it has and hands
// out every complete frame in order.

#include "danmuheader.h"

#include <QByteArray>

namespace protocol {

struct DanMuFrame {
    DanMuHeader header;
    // Inflated when the header says it is compressed; empty when that fails.
    QByteArray body;
};

// One frame as it goes out: header, length of the body, body.
QByteArray makeDanMuFrame(const DanMuHeader& header, const QByteArray& body);

class DanMuFrameReader {
public:
    enum class Result {
        Frame,     // a frame was taken
        NeedMore,  // no complete frame is buffered
        Refused,   // the stream is out of step: close the connection
    };

    // Buffers the bytes of one read.
    void append(const QByteArray& bytes);
    // Takes the oldest complete frame. A length beyond any real frame is
    // refused with a log line and the buffer is dropped: the caller closes
    // the connection, and the reader starts clean for the next one.
    Result next(DanMuFrame& frame);
    // Forgets everything buffered (the connection was lost or closed).
    void reset();

    qsizetype bufferedBytes() const { return m_buffer.size() - m_offset; }

private:
    void compact();

    QByteArray m_buffer;
    qsizetype m_offset = 0;
};

} // namespace protocol
