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

} // namespace

HttpReplyReader::HttpReplyReader(Limits limits) : m_limits(limits) {}

QByteArray HttpReplyReader::takeBody()
{
    return std::exchange(m_body, QByteArray());
}

bool HttpReplyReader::keepsConnection() const
{
    return m_result == Result::Complete && !m_closeAsked && !m_bytesAfterReply && (!m_http10 || m_keepAliveAsked);
}

HttpReplyReader::Result HttpReplyReader::feed(const char* data, qint64 size)
{
    if (m_result != Result::NeedMore) {
        if (m_result == Result::Complete && size > 0)
            m_bytesAfterReply = true;
        return m_result;
    }
    if (size > 0)
        m_started = true;
    qint64 pos = 0;
    while (pos < size && m_result == Result::NeedMore) {
        const char* at = data + pos;
        const qint64 available = size - pos;
        if (m_state == State::Body || m_state == State::ChunkData) {
            const qint64 take = std::min(available, m_remaining);
            if (!appendBody(at, take))
                return m_result;
            pos += take;
            m_remaining -= take;
            if (m_remaining == 0) {
                if (m_state == State::Body)
                    complete();
                else
                    m_state = State::ChunkEnd;
            }
            continue;
        }
        if (m_state == State::UntilClose) {
            if (!appendBody(at, available))
                return m_result;
            pos = size;
            continue;
        }
        // A line: taken up to its line feed, or all there is.
        const void* newline = std::memchr(at, '\n', static_cast<size_t>(available));
        const qint64 take = newline ? static_cast<const char*>(newline) - at + 1 : available;
        if (isFramingLine()) {
            m_framingBytes += take;
            if (m_framingBytes > m_limits.maxHeaderBytes)
                return refuse(Refusal::HeaderTooLarge);
        } else if (m_line.size() + take > tuning::kMaxChunkLineBytes) {
            return refuse(Refusal::Malformed);
        }
        m_line.append(at, static_cast<qsizetype>(take));
        pos += take;
        if (!newline)
            continue;
        m_line.chop(1);
        if (m_line.endsWith('\r'))
            m_line.chop(1);
        takeLine(m_line);
        m_line.resize(0);  // keeps its capacity for the next line
    }
    if (m_result == Result::Complete && pos < size)
        m_bytesAfterReply = true;
    return m_result;
}

HttpReplyReader::Result HttpReplyReader::finish()
{
    if (m_result != Result::NeedMore)
        return m_result;
    if (m_state == State::UntilClose) {
        m_closeAsked = true;
        complete();
        return m_result;
    }
    return refuse(Refusal::CutShort);
}

bool HttpReplyReader::isFramingLine() const
{
    return m_state == State::StatusLine || m_state == State::Headers || m_state == State::Trailers;
}

void HttpReplyReader::takeLine(const QByteArray& line)
{
    switch (m_state) {
    case State::StatusLine: takeStatusLine(line); return;
    case State::Headers: takeHeaderLine(line); return;
    case State::ChunkSize: takeChunkSize(line); return;
    case State::ChunkEnd:
        if (!line.isEmpty())
            refuse(Refusal::Malformed);
        else
            m_state = State::ChunkSize;
        return;
    case State::Trailers:
        if (line.isEmpty())
            complete();
        return;
    case State::Body:
    case State::ChunkData:
    case State::UntilClose:
    case State::Done: return;
    }
}

void HttpReplyReader::takeStatusLine(const QByteArray& line)
{
    // An empty line before the status line is allowed and skipped.
    if (line.isEmpty())
        return;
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
    m_http10 = line[7] == '0';
    m_state = State::Headers;
}

void HttpReplyReader::takeHeaderLine(const QByteArray& line)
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
        // The last coding decides: chunked frames the body, any other leaves
        // it running until the close.
        forEachToken(value, [this](QByteArrayView token) {
            if (token.isEmpty())
                return;
            m_chunked = equalsNoCase(token, "chunked");
            m_otherCoding = !m_chunked;
        });
    } else if (equalsNoCase(name, "connection")) {
        forEachToken(value, [this](QByteArrayView token) {
            if (equalsNoCase(token, "close"))
                m_closeAsked = true;
            else if (equalsNoCase(token, "keep-alive"))
                m_keepAliveAsked = true;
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
        m_status = 0;
        m_contentLength = -1;
        m_chunked = m_otherCoding = m_closeAsked = m_keepAliveAsked = false;
        m_state = State::StatusLine;
        return;
    }
    if (m_status == 204 || m_status == 304) {
        complete();
        return;
    }
    if (m_chunked || m_otherCoding) {
        // A length beside a transfer coding is ignored, and such a server is not trusted with another request.
        if (m_contentLength >= 0)
            m_closeAsked = true;
        m_state = m_chunked ? State::ChunkSize : State::UntilClose;
        return;
    }
    if (m_contentLength < 0) {
        m_state = State::UntilClose;
        return;
    }
    if (m_limits.maxBodyBytes > 0 && m_contentLength > m_limits.maxBodyBytes) {
        refuse(Refusal::BodyTooLarge);
        return;
    }
    m_remaining = m_contentLength;
    if (m_remaining == 0)
        complete();
    else
        m_state = State::Body;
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

bool HttpReplyReader::appendBody(const char* data, qint64 size)
{
    if (m_limits.maxBodyBytes > 0 && m_body.size() + size > m_limits.maxBodyBytes) {
        refuse(Refusal::BodyTooLarge);
        return false;
    }
    m_body.append(data, static_cast<qsizetype>(size));
    return true;
}

void HttpReplyReader::complete()
{
    m_state = State::Done;
    m_result = Result::Complete;
}

HttpReplyReader::Result HttpReplyReader::refuse(Refusal why)
{
    m_refusal = why;
    m_result = Result::Refused;
    m_line.clear();
    return m_result;
}

} // namespace wirekit
