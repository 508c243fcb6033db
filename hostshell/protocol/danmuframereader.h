#pragma once
// Chat frames on the TCP stream: header (2), body length (4, big-endian),
// body. Reads arrive cut anywhere: the reader keeps what it has and hands
// out every complete frame in order.

#include "danmuheader.h"

#include <QByteArray>
#include <QString>

namespace protocol {

struct DanMuFrame {
    DanMuHeader header;
    // Inflated when the header says it is compressed.
    QByteArray body;
    // Why the body cannot be read (Result::Unreadable); empty otherwise.
    QString error;
};

// One frame as it goes out: header, length of the body, body.
QByteArray makeDanMuFrame(const DanMuHeader& header, const QByteArray& body);

class DanMuFrameReader {
public:
    enum class Result {
        Frame,       // a frame was taken
        Unreadable,  // a frame was taken whose body cannot be read (see its error); the stream goes on
        NeedMore,    // no complete frame is buffered
        Refused,     // the stream is out of step: close the connection
    };

    // Buffers the bytes of one read.
    void append(const QByteArray& bytes);
    // Takes the oldest complete frame. A length beyond any real frame is
    // refused with a log line and the buffer is dropped: the caller closes
    // the connection, and the reader starts clean for the next one. A
    // compressed body that does not inflate, or would inflate beyond
    // kMaxInflatedChatBodyBytes, is unreadable: inflation stops at the bound.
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
