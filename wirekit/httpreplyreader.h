#pragma once
// One HTTP/1.x reply as libcurl hands it over, held within bounds: the
// header lines one by one (those of interim 1xx replies too), then the body
// as it came off the connection, a chunked body with its chunk lines (curl
// is told not to decode transfer codings, so that they can be counted).
// The framing (status and header lines, chunk-size lines and the line breaks
// after chunks, a chunked body's trailers) may take at most maxHeaderBytes
// together, one chunk-size line kMaxChunkLineBytes: a server that sends
// header lines or chunk extensions for ever is refused as soon as it passes
// the bound. The body may take at most maxBodyBytes when that is set. curl
// finds where the reply ends; the reader keeps only the headers that frame
// the body and refuses what it cannot trust (a status line that is no
// HTTP/1.x, a length that is no number or two lengths that differ, a switch
// of protocols no request of ours asks for).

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
        CutShort,        // the connection ended before the headers or the chunks did
    };
    using Limits = HttpReplyLimits;

    explicit HttpReplyReader(Limits limits = Limits());

    // One header line with its line break, as curl's header callback gives it.
    Result takeHeaderLine(const char* data, qint64 size);
    // The next bytes of the body, as curl's write callback gives them.
    Result takeBody(const char* data, qint64 size);
    // curl read the reply to its end. It takes a connection closed in the
    // middle of a header line for the end of the headers: the headers, and
    // chunks, must have ended here too.
    Result finish();

    Result result() const { return m_result; }
    Refusal refusal() const { return m_refusal; }
    // Whether any byte of a reply arrived.
    bool hasStarted() const { return m_started; }
    // Whether the header lines of the final reply have all arrived.
    bool hasHeaders() const { return m_state != State::StatusLine && m_state != State::Headers; }
    // The final reply's status, 0 until its status line has been read.
    int status() const { return m_status; }
    const QByteArray& body() const { return m_body; }
    QByteArray takeBody();

private:
    enum class State { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };

    bool countFraming(qint64 size);
    void takeStatusLine(const QByteArray& line);
    void takeFieldLine(const QByteArray& line);
    void endHeaders();
    void takeChunkLine(const QByteArray& line);
    void takeChunkSize(const QByteArray& line);
    bool appendBody(const char* data, qint64 size);
    void startReply();
    Result refuse(Refusal why);

    Limits m_limits;
    State m_state = State::StatusLine;
    Result m_result = Result::NeedMore;
    Refusal m_refusal = Refusal::None;
    bool m_started = false;
    qint64 m_framingBytes = 0;
    QByteArray m_line;  // a chunk line or trailer that is not complete yet
    QByteArray m_body;
    qint64 m_remaining = 0;  // of the current chunk

    int m_status = 0;
    qint64 m_contentLength = -1;
    bool m_chunked = false;
};

} // namespace wirekit
