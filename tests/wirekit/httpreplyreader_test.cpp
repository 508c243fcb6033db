// The reply reader on replies written out by hand: each is fed whole, then
// again one byte at a time (a connection may cut it anywhere), and both
// must read the same.

#include "httpreplyreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using wirekit::HttpReplyLimits;
using wirekit::HttpReplyReader;
using Result = HttpReplyReader::Result;
using Refusal = HttpReplyReader::Refusal;

namespace {

struct Case {
    const char* name;
    std::string bytes;
    bool closedAfter;  // the server closes the connection after the bytes
    Result result;
    Refusal refusal;
    int status;
    std::string body;
    bool keepsConnection;
    qint64 maxBodyBytes = 0;
};

struct Read {
    Result result;
    Refusal refusal;
    int status;
    std::string body;
    bool keeps;
};

// The case's bytes fed in pieces of `pieceBytes` (the last may be shorter).
Read readInPieces(const Case& c, HttpReplyLimits limits, size_t pieceBytes)
{
    HttpReplyReader reader(limits);
    for (size_t at = 0; at < c.bytes.size(); at += pieceBytes)
        reader.feed(c.bytes.data() + at, static_cast<qint64>(std::min(pieceBytes, c.bytes.size() - at)));
    if (c.closedAfter)
        reader.finish();
    return {reader.result(), reader.refusal(), reader.status(), reader.body().toStdString(), reader.keepsConnection()};
}

const std::string kLine = "X-Filler: " + std::string(100, 'f') + "\r\n";

std::string headerOfBytes(size_t bytes)
{
    // "HTTP/1.1 200 OK\r\n" + "X-Long: vvv...\r\n" + "Content-Length: 0\r\n\r\n" is `bytes` long.
    const std::string head = "HTTP/1.1 200 OK\r\n";
    const std::string tail = "Content-Length: 0\r\n\r\n";
    const size_t fixed = head.size() + tail.size() + std::string("X-Long: \r\n").size();
    return head + "X-Long: " + std::string(bytes - fixed, 'v') + "\r\n" + tail;
}

std::string endlessHeaders(size_t lines)
{
    std::string bytes = "HTTP/1.1 200 OK\r\n";
    for (size_t i = 0; i < lines; ++i)
        bytes += kLine;
    return bytes;
}

} // namespace

TEST(HttpReplyReader, ReadsRepliesCutAnywhereWithinTheirBounds)
{
    const qint64 headerLimit = wirekit::tuning::kMaxReplyHeaderBytes;
    const std::vector<Case> cases = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, Result::Complete, Refusal::None, 200,
         "hello", true},
        {"bare line feeds, no reason", "HTTP/1.1 404\nContent-Length: 2\n\nno", false, Result::Complete,
         Refusal::None, 404, "no", true},
        {"chunked with extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n4;x=1\r\nwiki\r\n5\r\npedia\r\n0\r\nT: 1\r\n\r\n",
         false, Result::Complete, Refusal::None, 200, "wikipedia", true},
        {"until the close", "HTTP/1.1 200 OK\r\n\r\nall of it", true, Result::Complete, Refusal::None, 200,
         "all of it", false},
        {"until the close, not yet closed", "HTTP/1.1 200 OK\r\n\r\nmore to come", false, Result::NeedMore,
         Refusal::None, 200, "more to come", false},
        {"server asks to close", "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 1\r\n\r\nx", false,
         Result::Complete, Refusal::None, 200, "x", false},
        {"HTTP/1.0 without keep-alive", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", false, Result::Complete,
         Refusal::None, 200, "x", false},
        {"HTTP/1.0 with keep-alive", "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 1\r\n\r\nx",
         false, Result::Complete, Refusal::None, 200, "x", true},
        {"bytes after the reply", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nxGARBAGE", false, Result::Complete,
         Refusal::None, 200, "x", false},
        {"interim replies first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: y\r\n\r\n"
                                  "HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
         false, Result::Complete, Refusal::None, 201, "ok", true},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", false, Result::Complete,
         Refusal::None, 204, "", true},
        {"header lines of exactly the bound", headerOfBytes(static_cast<size_t>(headerLimit)), false,
         Result::Complete, Refusal::None, 200, "", true},
        {"header lines one byte over the bound", headerOfBytes(static_cast<size_t>(headerLimit) + 1), false,
         Result::Refused, Refusal::HeaderTooLarge, 200, "", false},
        {"header lines without end", endlessHeaders(1000), false, Result::Refused, Refusal::HeaderTooLarge, 200, "",
         false},
        {"a status line without end", "HTTP/1.1 200 " + std::string(70000, 'O'), false, Result::Refused,
         Refusal::HeaderTooLarge, 0, "", false},
        {"interim replies without end", [] {
             std::string bytes;
             for (int i = 0; i < 5000; ++i)
                 bytes += "HTTP/1.1 100 Continue\r\n\r\n";
             return bytes;
         }(), false, Result::Refused, Refusal::HeaderTooLarge, 0, "", false},
        {"trailers without end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n" +
                                     endlessHeaders(1000).substr(17),
         false, Result::Refused, Refusal::HeaderTooLarge, 200, "x", false},
        {"a chunk-size line without end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1" +
                                              std::string(5000, ' '),
         false, Result::Refused, Refusal::Malformed, 200, "", false},
        {"no HTTP at all", "SSH-2.0-OpenSSH_9.2\r\n", false, Result::Refused, Refusal::Malformed, 0, "", false},
        {"HTTP/2 status line", "HTTP/2 200\r\n\r\n", false, Result::Refused, Refusal::Malformed, 0, "", false},
        {"switching protocols", "HTTP/1.1 101 Switching Protocols\r\n\r\n", false, Result::Refused,
         Refusal::Malformed, 101, "", false},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\n", false, Result::Refused,
         Refusal::Malformed, 200, "", false},
        {"two lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", false,
         Result::Refused, Refusal::Malformed, 200, "", false},
        {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
         Result::Refused, Refusal::Malformed, 200, "", false},
        {"a chunk not ended by its line break",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n", false, Result::Refused,
         Refusal::Malformed, 200, "ab", false},
        {"cut in the body", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly this", true, Result::Refused,
         Refusal::CutShort, 200, "only this", false},
        {"cut in the headers", "HTTP/1.1 200 OK\r\nContent-Le", true, Result::Refused, Refusal::CutShort, 200, "",
         false},
        {"closed before any byte", "", true, Result::Refused, Refusal::CutShort, 0, "", false},
        {"announces more than the bound", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n", false, Result::Refused,
         Refusal::BodyTooLarge, 200, "", false, 10},
        {"a body that grows over the bound", "HTTP/1.1 200 OK\r\n\r\n" + std::string(11, 'b'), false,
         Result::Refused, Refusal::BodyTooLarge, 200, "", false, 10},
        {"a chunk over the bound", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nsix!!!\r\n5\r\n", false,
         Result::Refused, Refusal::BodyTooLarge, 200, "", false, 10},
        {"a body of exactly the bound", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" + std::string(10, 'b'),
         false, Result::Complete, Refusal::None, 200, std::string(10, 'b'), true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpReplyLimits limits;
        limits.maxBodyBytes = c.maxBodyBytes;
        for (const Read& read : {readInPieces(c, limits, c.bytes.size()), readInPieces(c, limits, 1)}) {
            EXPECT_EQ(read.result, c.result);
            EXPECT_EQ(read.refusal, c.refusal);
            EXPECT_EQ(read.status, c.status);
            // A body over its bound is never held beyond it, however the
            // bytes came; any other body is what arrived.
            if (c.refusal == Refusal::BodyTooLarge) {
                EXPECT_LE(static_cast<qint64>(read.body.size()), c.maxBodyBytes);
            } else {
                EXPECT_EQ(read.body, c.body);
            }
            EXPECT_EQ(read.keeps, c.keepsConnection);
        }
    }
}

TEST(HttpReplyReader, TakesNothingOnceTheReplyIsRefused)
{
    HttpReplyReader reader;
    const std::string flood = endlessHeaders(1000);
    EXPECT_EQ(reader.feed(flood.data(), static_cast<qint64>(flood.size())), Result::Refused);
    EXPECT_EQ(reader.feed("HTTP/1.1 200 OK\r\n\r\n", 19), Result::Refused);
    EXPECT_EQ(reader.finish(), Result::Refused);
    EXPECT_EQ(reader.refusal(), Refusal::HeaderTooLarge);
    EXPECT_TRUE(reader.hasStarted());
}
