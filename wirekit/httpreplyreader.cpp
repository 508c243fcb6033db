#include "httpreplyreader.h"

#include "hexdigits.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <utility>

namespace wirekit {

namespace {

// Digits beyond these would overflow a qint64; no real reply comes near.
constexpr qsizetype kMaxDecimalDigits = 18;
constexpr qsizetype kMaxHexDigits = 15;

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

bool equalsNoCase(QByteArrayView a, const char* b)
{
    return a.compare(QByteArrayView(b), Qt::CaseInsensitive) == 0;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal length, digits only; -1 for anything else.
qint64 parseLength(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > kMaxDecimalDigits)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (!isDigit(c))
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Calls `take` with every comma-separated token of a header value, trimmed.
template <typename Take>
void forEachToken(QByteArrayView value, Take take)
{
    while (!value.isEmpty()) {
        const qsizetype comma = value.indexOf(',');
        take(trimmed(comma < 0 ? value : value.first(comma)));
        value = comma < 0 ? QByteArrayView() : value.sliced(comma + 1);
    }
}

// The line without its line break.
QByteArray withoutLineBreak(const char* data, qint64 size)
{
    QByteArrayView line(data, size);
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line.toByteArray();
}

} // namespace

HttpReplyReader::HttpReplyReader(Limits limits) : m_limits(limits) {}

QByteArray HttpReplyReader::takeBody()
{
    return std::exchange(m_body, QByteArray());
}

bool HttpReplyReader::countFraming(qint64 size)
{
    m_framingBytes += size;
    if (m_framingBytes <= m_limits.maxHeaderBytes)
        return true;
    refuse(Refusal::HeaderTooLarge);
    return false;
}

HttpReplyReader::Result HttpReplyReader::takeHeaderLine(const char* data, qint64 size)
{
    if (m_result != Result::NeedMore)
        return m_result;
    if (size <= 0)
        return m_result;
    m_started = true;
    if (!countFraming(size))
        return m_result;
    const QByteArray line = withoutLineBreak(data, size);
    switch (m_state) {
    case State::StatusLine: takeStatusLine(line); break;
    case State::Headers: takeFieldLine(line); break;
    default:
        // A header block after a body: curl reads a new reply for the same
        // request (it does so only before a byte of the first one counted).
        if (line.startsWith("HTTP/")) {
            startReply();
            takeStatusLine(line);
        } else {
            refuse(Refusal::Malformed);
        }
        break;
    }
    return m_result;
}

void HttpReplyReader::startReply()
{
    m_state = State::StatusLine;
    m_status = 0;
    m_contentLength = -1;
    m_chunked = false;
    m_body.clear();
    m_line.clear();
    m_remaining = 0;
}

void HttpReplyReader::takeStatusLine(const QByteArray& line)
{
    // "HTTP/1.x NNN[ reason]"
    constexpr qsizetype kCodeAt = 9;
    if (line.size() < kCodeAt + 3 || !line.startsWith("HTTP/1.") || !isDigit(line[7]) || line[8] != ' ' ||
        !isDigit(line[kCodeAt]) || !isDigit(line[kCodeAt + 1]) || !isDigit(line[kCodeAt + 2]) ||
        (line.size() > kCodeAt + 3 && line[kCodeAt + 3] != ' ')) {
        refuse(Refusal::Malformed);
        return;
    }
    m_status = (line[kCodeAt] - '0') * 100 + (line[kCodeAt + 1] - '0') * 10 + (line[kCodeAt + 2] - '0');
    if (m_status < 100) {
        refuse(Refusal::Malformed);
        return;
    }
    m_state = State::Headers;
}

void HttpReplyReader::takeFieldLine(const QByteArray& line)
{
    if (line.isEmpty()) {
        endHeaders();
        return;
    }
    const qsizetype colon = line.indexOf(':');
    // A folded continuation or a line without a name frames nothing.
    if (line.front() == ' ' || line.front() == '\t' || colon <= 0)
        return;
    const QByteArrayView name = trimmed(QByteArrayView(line).first(colon));
    const QByteArrayView value = trimmed(QByteArrayView(line).sliced(colon + 1));
    if (equalsNoCase(name, "content-length")) {
        const qint64 length = parseLength(value);
        if (length < 0 || (m_contentLength >= 0 && length != m_contentLength)) {
            refuse(Refusal::Malformed);
            return;
        }
        m_contentLength = length;
    } else if (equalsNoCase(name, "transfer-encoding")) {
        // curl reads chunks wherever "chunked" stands in the list, and so
        // hands them over: they are taken apart here.
        forEachToken(value, [this](QByteArrayView token) {
            if (equalsNoCase(token, "chunked"))
                m_chunked = true;
        });
    }
}

void HttpReplyReader::endHeaders()
{
    if (m_status == 101) {
        refuse(Refusal::Malformed);  // no request of ours asks to switch protocols
        return;
    }
    if (m_status < 200) {
        // An interim reply; the final one follows, its framing counted with this one's.
        startReply();
        return;
    }
    if (m_status == 204 || m_status == 304) {
        m_chunked = false;  // no body, whatever the headers say
        m_state = State::Done;
        return;
    }
    // A length beside chunks frames nothing: curl reads the chunks.
    if (!m_chunked && m_limits.maxBodyBytes > 0 && m_contentLength > m_limits.maxBodyBytes) {
        refuse(Refusal::BodyTooLarge);
        return;
    }
    m_state = m_chunked ? State::ChunkSize : State::Body;
}

HttpReplyReader::Result HttpReplyReader::takeBody(const char* data, qint64 size)
{
    if (m_result != Result::NeedMore || size <= 0)
        return m_result;
    m_started = true;
    if (m_state == State::Body) {
        appendBody(data, size);
        return m_result;
    }
    qint64 pos = 0;
    while (pos < size && m_result == Result::NeedMore) {
        const char* at = data + pos;
        const qint64 available = size - pos;
        switch (m_state) {
        case State::ChunkData: {
            const qint64 take = std::min(available, m_remaining);
            if (!appendBody(at, take))
                return m_result;
            pos += take;
            m_remaining -= take;
            if (m_remaining == 0)
                m_state = State::ChunkEnd;
            continue;
        }
        case State::ChunkSize:
        case State::ChunkEnd:
        case State::Trailers: {
            // A line: taken up to its line feed, or all there is.
            const void* newline = std::memchr(at, '\n', static_cast<size_t>(available));
            const qint64 take = newline ? static_cast<const char*>(newline) - at + 1 : available;
            if (!countFraming(take))
                return m_result;
            if (m_state != State::Trailers && m_line.size() + take > tuning::kMaxChunkLineBytes)
                return refuse(Refusal::Malformed);
            pos += take;
            // A trailer line is counted and dropped: its first bytes tell
            // whether it is the empty line that ends the reply.
            const qint64 kept = m_state == State::Trailers ? std::min<qint64>(take, 2 - m_line.size()) : take;
            m_line.append(at, static_cast<qsizetype>(std::max<qint64>(kept, 0)));
            if (!newline)
                continue;
            takeChunkLine(withoutLineBreak(m_line.constData(), m_line.size()));
            m_line.resize(0);  // keeps its capacity for the next line
            continue;
        }
        case State::Done:
            // What curl read past the end of the reply is not part of it.
            return m_result;
        case State::StatusLine:
        case State::Headers:
        case State::Body:
            return refuse(Refusal::Malformed);
        }
    }
    return m_result;
}

void HttpReplyReader::takeChunkLine(const QByteArray& line)
{
    switch (m_state) {
    case State::ChunkSize: takeChunkSize(line); return;
    case State::ChunkEnd:
        if (!line.isEmpty())
            refuse(Refusal::Malformed);
        else
            m_state = State::ChunkSize;
        return;
    case State::Trailers:
        if (line.isEmpty())
            m_state = State::Done;
        return;
    default: return;
    }
}

void HttpReplyReader::takeChunkSize(const QByteArray& line)
{
    qint64 size = 0;
    qsizetype digits = 0;
    for (; digits < line.size(); ++digits) {
        const int value = kxplat::hexDigitValue(line[digits]);
        if (value < 0)
            break;
        if (digits == kMaxHexDigits) {
            refuse(Refusal::Malformed);
            return;
        }
        size = size * 16 + value;
    }
    const bool endsWell = digits == line.size() || line[digits] == ';' || line[digits] == ' ' || line[digits] == '\t';
    if (digits == 0 || !endsWell) {
        refuse(Refusal::Malformed);
        return;
    }
    if (size == 0) {
        m_state = State::Trailers;
        return;
    }
    if (m_limits.maxBodyBytes > 0 && m_body.size() + size > m_limits.maxBodyBytes) {
        refuse(Refusal::BodyTooLarge);
        return;
    }
    m_remaining = size;
    m_state = State::ChunkData;
}

HttpReplyReader::Result HttpReplyReader::finish()
{
    if (m_result != Result::NeedMore)
        return m_result;
    if (!hasHeaders() || (m_chunked && m_state != State::Done))
        return refuse(Refusal::CutShort);
    m_state = State::Done;
    m_result = Result::Complete;
    return m_result;
}

bool HttpReplyReader::appendBody(const char* data, qint64 size)
{
    if (m_limits.maxBodyBytes > 0 && m_body.size() + size > m_limits.maxBodyBytes) {
        refuse(Refusal::BodyTooLarge);
        return false;
    }
    m_body.append(data, static_cast<qsizetype>(size));
    return true;
}

HttpReplyReader::Result HttpReplyReader::refuse(Refusal why)
{
    m_refusal = why;
    m_result = Result::Refused;
    m_line.clear();
    return m_result;
}

} // namespace wirekit
