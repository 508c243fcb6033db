/*
 * Runs tables of push URLs and push codes through checkPushAddress and isSoundPushCode and
 * compares the verdicts with the expected ones. No connection is opened, so the hosts need not
 * exist. The one expectation that varies by machine is the rtmps row, which asks the linked
 * libavformat what it can write.
 */
#include "pushaddress.h"

extern "C" {
#include <libavformat/avio.h>
}

#include <gtest/gtest.h>

#include <string>

namespace {

// Whether this libavformat can publish over TLS, which rtmps needs.
bool writesRtmps()
{
    void* opaque = nullptr;
    // The 1 asks for output protocols; libavformat keeps its place in opaque and returns null
    // after the last name, which ends the loop.
    while (const char* name = avio_enum_protocols(&opaque, 1)) {
        if (std::string(name) == "rtmps")
            return true;
    }
    return false;
}

TEST(PushAddress, OnlyAnRtmpPublishToAHostIsAccepted)
{
    const struct {
        std::string url;
        bool accepted;
        // Checked on refused rows too: a bad port still reports "rtmp", while a leading blank
        // gives "none". A long scheme is cut to eight characters plus "...".
        const char* scheme;
    } cases[] = {
        {"rtmp://127.0.0.1:1935/live", true, "rtmp"},
        {"rtmp://push.example.com/live/app", true, "rtmp"},
        {"RTMP://Push.Example.com/live", true, "rtmp"},
        {"rtmp://[::1]:1935/live", true, "rtmp"},
        {"rtmp://host/live?vhost=a.b", true, "rtmp"},
        {"rtmps://push.example.com:443/live", writesRtmps(), "rtmps"},
        // Other protocols libavformat would open for writing.
        {"file:/tmp/velvane/out.flv", false, "file"},
        {"/tmp/velvane/out.flv", false, "none"},
        {"out.flv", false, "none"},
        {"pipe:1", false, "pipe"},
        {"tcp://127.0.0.1:1935", false, "tcp"},
        {"http://127.0.0.1/live", false, "http"},
        {"rtmpt://127.0.0.1/live", false, "rtmpt"},
        {"srt://127.0.0.1:9000", false, "srt"},
        // RTMP without a host, or a malformed one.
        {"rtmp:///live", false, "rtmp"},
        {"rtmp://", false, "rtmp"},
        {"rtmp:/host/live", false, "rtmp"},
        {"rtmp://user:pw@host/live", false, "rtmp"},
        {"rtmp://host:0/live", false, "rtmp"},
        {"rtmp://host:65536/live", false, "rtmp"},
        {"rtmp://host:port/live", false, "rtmp"},
        {"rtmp://[::1/live", false, "rtmp"},
        {"rtmp://ho_st/live", false, "rtmp"},
        {"rtmp://host/li ve", false, "rtmp"},
        {"rtmp://host/live\n", false, "rtmp"},
        {" rtmp://host/live", false, "none"},
        {"rtmp://host/" + std::string(3000, 'a'), false, "rtmp"},
        {"", false, "none"},
        // The scheme a log line shows stays short.
        {"averyveryverylongscheme://host/live", false, "averyver..."},
    };
    for (const auto& c : cases) {
        // All rows share the expectations below, so a failure needs the URL to tell which row it
        // was.
        SCOPED_TRACE(c.url);
        const PushAddressCheck check = checkPushAddress(c.url);
        EXPECT_EQ(check.accepted, c.accepted);
        EXPECT_EQ(check.scheme, c.scheme);
    }
}

TEST(PushAddress, APushCodeIsPrintableAndBounded)
{
    EXPECT_TRUE(isSoundPushCode("s3cret-Key_1?auth=x"));
    EXPECT_TRUE(isSoundPushCode(""));
    EXPECT_FALSE(isSoundPushCode("key with blank"));
    EXPECT_FALSE(isSoundPushCode("key\r\nHost: x"));
    // One past 1024 characters must fail; the exact limit is not pinned, as the longest accepted
    // code here has 19.
    EXPECT_FALSE(isSoundPushCode(std::string(1025, 'k')));
}

} // namespace
