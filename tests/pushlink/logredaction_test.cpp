/*
 * Checks that stream keys and credentials are masked before text reaches a log, in three forms: a
 * lone URL, URLs or a known secret inside free text, and libav lines passed through the shared
 * redactor.
 */
#include "avlogredactor.h"
#include "logredaction.h"

#include <gtest/gtest.h>

namespace {

TEST(LogRedaction, Urls)
{
    struct Case {
        const char* in;
        const char* url;
        const char* stream;
    };
    const Case cases[] = {
        {"rtmp://host/live", "rtmp://host/live", "rtmp://host/live"},
        {"rtmp://host:1935/live/KEY", "rtmp://host:1935/live/KEY", "rtmp://host:1935/live/***"},
        {"rtmp://user:pw@host/live?token=abc#x", "rtmp://host/live", "rtmp://host/live"},
        {"rtmp://host/live/KEY?sign=1", "rtmp://host/live/KEY", "rtmp://host/live/***"},
        {"rtmp://host/live/", "rtmp://host/live/", "rtmp://host/live/"},
        {"http://h/a/b/c", "http://h/a/b/c", "http://h/a/***"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(redactUrl(c.in), c.url) << c.in;
        EXPECT_EQ(redactStreamUrl(c.in), c.stream) << c.in;
    }
}

TEST(LogRedaction, FreeTextAndSecret)
{
    EXPECT_EQ(redactUrlsInText("Opening 'rtmp://127.0.0.1:1935/live/k3y' for writing"),
              "Opening 'rtmp://127.0.0.1:1935/live/***' for writing");
    EXPECT_EQ(redactUrlsInText("no url here: a:// b"), "no url here: a:// b");
    std::string text = "fname = k3y, path = /live/k3y";
    maskSecret(text, "k3y");
    EXPECT_EQ(text, "fname = ***, path = /live/***");
    // An empty secret must leave the text as it is, since an empty string matches at every
    // position.
    maskSecret(text, "");
    EXPECT_EQ(text, "fname = ***, path = /live/***");
}

TEST(LogRedaction, LibavLinesLoseTheCode)
{
    AvLogRedactor& redactor = AvLogRedactor::instance();
    redactor.setSecret("s3cretCode");
    EXPECT_EQ(redactor.redact("[rtmp @ 0x1] Server error: Stream s3cretCode is busy\n"),
              "[rtmp @ 0x1] Server error: Stream *** is busy\n");
    // The redactor instance outlives this test, so the secret is cleared to keep it from masking
    // text in later ones.
    redactor.setSecret({});
}

} // namespace
