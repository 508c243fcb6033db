#pragma once
// One HTTP/1.x reply, read from the bytes of a connection as they come, cut
// anywhere, within bounds. The framing (status line and header lines, those
// of interim 1xx replies, a chunked body's trailers) may take at most
// maxHeaderBytes together, and one chunk-size line kMaxChunkLineBytes: a
// server that sends header lines for ever is refused as soon as it passes
// the bound. The body, framed by Content-Length, by chunks or by the end of
// the connection, may take at most maxBodyBytes when that is set. Only the
// headers that frame the reply are kept; the others are read and dropped.

#include "wirekit_global.h"
#include "wirekittuning.h"

#include <QByteArray>

namespace wirekit {

struct HttpReplyLimits {
    qint64 maxHeaderBytes = tuning::kMaxReplyHeaderBytes;
    qint64 maxBodyBytes = 0;  // 0: no bound
};

class WIREKIT_EXPORT HttpReplyReader {
public:
    enum class Result {
        NeedMore,  // the reply goes on
        Complete,  // the whole reply is here
        Refused,   // the reply breaks a bound or is no HTTP (see refusal())
    };
    enum class Refusal {
        None = 0,
        HeaderTooLarge,  // the framing passed maxHeaderBytes
        BodyTooLarge,    // the body passed, or announced more than, maxBodyBytes
        Malformed,       // no HTTP/1.x status line, a bad length or chunk line
        CutShort,        // the connection ended before the reply did
    };
    using Limits = HttpReplyLimits;

    explicit HttpReplyReader(Limits limits = Limits());

    // Takes the next bytes of the connection. Once the result is not
    // NeedMore it stays as it is and further bytes are not taken.
    Result feed(const char* data, qint64 size);
    // The server closed the connection: a body that runs until the close is
    // complete now, any other unfinished reply is cut short.
    Result finish();

    Result result() const { return m_result; }
    Refusal refusal() const { return m_refusal; }
    // Whether any byte of a reply arrived.
    bool hasStarted() const { return m_started; }
    // The final reply's status, 0 until its status line has been read.
    int status() const { return m_status; }
    const QByteArray& body() const { return m_body; }
    QByteArray takeBody();
    // Whether the connection may carry another request: the reply is
    // complete, was framed by its length or its chunks, the server did not
    // ask to close, and nothing came after the reply.
    bool keepsConnection() const;

private:
    enum class State { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, UntilClose, Done };

    bool isFramingLine() const;
    void takeLine(const QByteArray& line);
    void takeStatusLine(const QByteArray& line);
    void takeHeaderLine(const QByteArray& line);
    void endHeaders();
    void takeChunkSize(const QByteArray& line);
    bool appendBody(const char* data, qint64 size);
    void complete();
    Result refuse(Refusal why);

    Limits m_limits;
    State m_state = State::StatusLine;
    Result m_result = Result::NeedMore;
    Refusal m_refusal = Refusal::None;
    bool m_started = false;
    qint64 m_framingBytes = 0;
    QByteArray m_line;
    QByteArray m_body;
    qint64 m_remaining = 0;  // of the body or the current chunk

    int m_status = 0;
    bool m_http10 = false;
    qint64 m_contentLength = -1;
    bool m_chunked = false;
    bool m_otherCoding = false;  // a transfer coding other than chunked: the body runs until the close
    bool m_closeAsked = false;
    bool m_keepAliveAsked = false;
    bool m_bytesAfterReply = false;
};

} // namespace wirekit
