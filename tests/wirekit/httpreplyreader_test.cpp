// Replies written out by hand, served as they stand by the hostile server
// and read by a real transfer: each is sent whole, then one byte a write (a
// connection may cut it anywhere), and both must read the same. After each,
// a next request to the same server shows whether the connection was kept.

#include "httptransfer.h"

#include "hostilehttpserver.h"
#include "qtwait.h"


#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::HostileHttpServer;
using wirekit::HttpTransfer;
using wirekit::HttpTransferRequest;

namespace {

// Longer than kTimeoutMs, so a stalled transfer ends by its own time-out and reports it before the
// wait here gives up.
constexpr int kWaitMs = 30000;
constexpr int kTimeoutMs = 20000;
// A reply that stays open without end: given up by the time-out.
constexpr int kShortTimeoutMs = 1500;

// One reply and what reading it must give. The last two fields have defaults, so rows leave them
// out unless they test a body bound or the time-out.
struct Case {
    const char* name;
    std::string bytes;
    bool closedAfter;   // the server closes the connection after the bytes
    // Compared with the transfer's failure text. An empty string also means the transfer must
    // succeed, so this must never be null.
    const char* error;  // "" for a complete reply
    // The status is 0 where no final reply's status was read, as after endless interim replies,
    // and is kept when a later part of the reply fails.
    int status;
    std::string body;
    bool keepsConnection;
    // With 0 the rows expect their bodies whole; the rows that test the bound set it to 10.
    qint64 maxBodyBytes = 0;
    int timeoutMs = kTimeoutMs;
};

// The defaults are what a wait that ran out returns. A status of -1 matches no row, so it can't
// pass for a transfer that ended without a status, which gives 0.
struct Read {
    bool complete = false;
    QString error;
    int status = -1;
    std::string body;
};

// Runs one transfer to its end and copies out the results. Each call has its own HttpTransfer, so
// a connection reused between two calls has outlived the transfer that opened it.
Read get(const std::string& url, qint64 maxBodyBytes, int timeoutMs)
{
    HttpTransfer transfer;
    HttpTransferRequest request;
    request.url = QUrl(QString::fromStdString(url));
    request.limits.maxBodyBytes = maxBodyBytes;
    request.timeoutMs = timeoutMs;
    bool finished = false;
    // Connected before start, so the signal can't be missed however early the transfer ends.
    QObject::connect(&transfer, &HttpTransfer::finished, [&] { finished = true; });
    transfer.start(request);
    Read read;
    if (!testsupport::waitFor([&] { return finished; }, kWaitMs))
        return read;
    read.complete = transfer.succeeded();
    read.error = transfer.failureText();
    read.status = transfer.status();
    read.body = transfer.takeBody().toStdString();
    return read;
}

// 112 bytes: 10 for the name, colon and space, 100 of filler and 2 for the line break.
const std::string kLine = "X-Filler: " + std::string(100, 'f') + "\r\n";

// Builds a complete reply whose header section has an exact length, to test both sides of the
// bound. The fixed parts take 17 + 21 + 10 = 48 bytes, so a request for 100 gives 52 filler
// letters. Anything below 48 would wrap the unsigned subtraction.
std::string headerOfBytes(size_t bytes)
{
    // "HTTP/1.1 200 OK\r\n" + "X-Long: vvv...\r\n" + "Content-Length: 0\r\n\r\n" is `bytes` long.
    const std::string head = "HTTP/1.1 200 OK\r\n";
    const std::string tail = "Content-Length: 0\r\n\r\n";
    const size_t fixed = head.size() + tail.size() + std::string("X-Long: \r\n").size();
    return head + "X-Long: " + std::string(bytes - fixed, 'v') + "\r\n" + tail;
}

// There is no blank line at the end, so the header section stays open. 1000 lines make 17 + 112000
// bytes, well over 64 KiB. The trailer case cuts off the first 17 bytes, the status line, and
// keeps the header lines alone.
std::string endlessHeaders(size_t lines)
{
    std::string bytes = "HTTP/1.1 200 OK\r\n";
    for (size_t i = 0; i < lines; ++i)
        bytes += kLine;
    return bytes;
}

// Used for floods made of small valid pieces. 5000 interim replies of 25 bytes come to 125000
// bytes, so the bound has to add up over all of them, as each alone is far below it.
std::string repeated(const std::string& piece, int times)
{
    std::string bytes;
    for (int i = 0; i < times; ++i)
        bytes += piece;
    return bytes;
}

} // namespace

TEST(HttpReplyReader, ReadsRepliesCutAnywhereWithinTheirBounds)
{
    // Taken from the reader's own constant, so the rows at the bound and one byte over it follow
    // when the constant changes.
    const size_t headerLimit = static_cast<size_t>(wirekit::tuning::kMaxReplyHeaderBytes);
    // The start of the chunked rows. In the row with long extensions each chunk-size line takes
    // 4004 bytes: 16 of them make 64064, still under 64 KiB, and the 17th goes over. That is why
    // exactly 16 body bytes are expected.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Rows expecting a kept connection have a reply whose end is known from its own framing, with
    // nothing after it. For the bound of 10, a first chunk of 6 fits, and the announced 5 more
    // would make 11, so the reply is refused before those bytes arrive.
    const std::vector<Case> cases = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, "", 200, "hello", true},
        {"bare line feeds, no reason", "HTTP/1.1 404\nContent-Length: 2\n\nno", false, "", 404, "no", true},
        {"chunked with extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n4;x=1\r\nwiki\r\n5\r\npedia\r\n0\r\nT: 1\r\n\r\n",
         false, "", 200, "wikipedia", true},
        {"until the close", "HTTP/1.1 200 OK\r\n\r\nall of it", true, "", 200, "all of it", false},
        {"until the close, not yet closed", "HTTP/1.1 200 OK\r\n\r\nmore to come", false, "time-out", 200,
         "more to come", false, 0, kShortTimeoutMs},
        {"server asks to close", "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 1\r\n\r\nx", false, "", 200,
         "x", false},
        {"HTTP/1.0 without keep-alive", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", false, "", 200, "x", false},
        {"HTTP/1.0 with keep-alive", "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 1\r\n\r\nx", false,
         "", 200, "x", true},
        {"bytes after the reply", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nxGARBAGE", false, "", 200, "x", false},
        {"interim replies first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: y\r\n\r\n"
                                  "HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
         false, "", 201, "ok", true},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", false, "", 204, "", true},
        {"header lines of exactly the bound", headerOfBytes(headerLimit), false, "", 200, "", true},
        {"header lines one byte over the bound", headerOfBytes(headerLimit + 1), false, "reply header too large", 200,
         "", false},
        {"header lines without end", endlessHeaders(1000), false, "reply header too large", 200, "", false},
        // curl bounds one header line at 100 KiB, before the 64 KiB of all of them can count it.
        {"a status line without end", "HTTP/1.1 200 " + std::string(110000, 'O'), false, "reply header too large", 0,
         "", false},
        {"interim replies without end", repeated("HTTP/1.1 100 Continue\r\n\r\n", 5000), false,
         "reply header too large", 0, "", false},
        {"trailers without end", chunked + "1\r\nx\r\n0\r\n" + endlessHeaders(1000).substr(17), false,
         "reply header too large", 200, "x", false},
        {"chunk extensions over the bound", chunked + repeated("1;" + std::string(4000, 'e') + "\r\nx\r\n", 100),
         false, "reply header too large", 200, std::string(16, 'x'), false},
        {"a chunk-size line without end", chunked + "1" + std::string(5000, ' '), false, "malformed reply", 200, "",
         false},
        {"no HTTP at all", "SSH-2.0-OpenSSH_9.2\r\n", false, "malformed reply", 0, "", false},
        {"HTTP/2 status line", "HTTP/2 200\r\n\r\n", false, "malformed reply", 0, "", false},
        {"switching protocols", "HTTP/1.1 101 Switching Protocols\r\n\r\n", false, "malformed reply", 101, "", false},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\n", false, "malformed reply",
         200, "", false},
        {"two lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", false,
         "malformed reply", 200, "", false},
        {"a chunk size that is no number", chunked + "zz\r\n", false, "malformed reply", 200, "", false},
        {"a chunk not ended by its line break", chunked + "2\r\nabX\r\n", false, "malformed reply", 200, "ab", false},
        {"cut in the body", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly this", true, "RemoteHostClosedError",
         200, "only this", false},
        {"cut in the headers", "HTTP/1.1 200 OK\r\nContent-Le", true, "RemoteHostClosedError", 200, "", false},
        {"closed before any byte", "", true, "RemoteHostClosedError", 0, "", false},
        {"announces more than the bound", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n", false, "reply too large",
         200, "", false, 10},
        {"a body that grows over the bound", "HTTP/1.1 200 OK\r\n\r\n" + std::string(11, 'b'), false,
         "reply too large", 200, "", false, 10},
        {"a chunk over the bound", chunked + "6\r\nsix!!!\r\n5\r\n", false, "reply too large", 200, "", false, 10},
        {"a body of exactly the bound", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" + std::string(10, 'b'), false,
         "", 200, std::string(10, 'b'), true, 10},
    };
    // One server for all rows, so its connection count carries on from row to row and is compared,
    // not read as an absolute number.
    HostileHttpServer server;
    ASSERT_TRUE(server.start()) << server.lastError();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The index keeps the names distinct and free of the spaces and punctuation in the row
        // titles, as the name becomes part of the address.
        const std::string name = "case" + std::to_string(i);
        server.setRawReply(name, c.bytes);
        // The piece is appended to the query as it stands, so the empty string asks for the reply
        // in one write.
        for (const char* pieces : {"", "&piece=1"}) {
            SCOPED_TRACE(*pieces ? "one byte a write" : "whole");
            // For the fourth row, sent in pieces, this is /raw/case3?close=1&piece=1.
            const std::string path = "/raw/" + name + "?close=" + (c.closedAfter ? "1" : "0") + pieces;
            const Read read = get(server.url(path), c.maxBodyBytes, c.timeoutMs);
            EXPECT_EQ(read.complete, !*c.error);
            EXPECT_EQ(read.error.toStdString(), c.error);
            EXPECT_EQ(read.status, c.status);
            // A body over its bound is never held beyond it, however the
            // bytes came; any other body is what arrived.
            if (c.maxBodyBytes > 0 && *c.error) {
                // How much of the body is left after a refusal may depend on how the bytes were
                // split, so the row's body is not compared here.
                EXPECT_LE(static_cast<qint64>(read.body.size()), c.maxBodyBytes);
            } else {
                EXPECT_EQ(read.body, c.body);
            }
            // A next request goes over the same connection only after a
            // reply that left it clean.
            const int connections = server.acceptedConnections();
            const Read next = get(server.url("/ok/next"), 0, kTimeoutMs);
            // Checked also after failed replies: left-over bytes such as GARBAGE must not be read
            // as the start of this answer.
            EXPECT_EQ(next.body, "fine /ok/next");
            // Tests both directions: a connection that should be kept must be reused, and one that
            // should be dropped must not be.
            EXPECT_EQ(server.acceptedConnections() == connections, c.keepsConnection);
        }
    }
}
