// What libavformat may open behind each output, whatever the address says.

#include "flvmuxer.h"

#include "outputtrap.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(FlvMuxer, EachOutputOpensOnlyItsOwnProtocols)
{
    testsupport::TempDir dir;
    testsupport::OutputTrap trap;
    ASSERT_TRUE(trap.isReady());
    const std::string loopback = trap.loopback();
    const std::string pipe = trap.pipeUrl();
    const struct {
        FlvMuxer::Target target;
        std::string url;
        bool opens;
    } cases[] = {
        // The link: RTMP (over TCP or TLS), nothing else.
        {FlvMuxer::Target::Rtmp, "file:" + dir.file("link.flv"), false},
        {FlvMuxer::Target::Rtmp, dir.file("link-plain.flv"), false},
        {FlvMuxer::Target::Rtmp, pipe, false},
        {FlvMuxer::Target::Rtmp, "http://" + loopback + "/live", false},
        {FlvMuxer::Target::Rtmp, "rtmpt://" + loopback + "/live", false},
        // The recording: a file, nothing else.
        {FlvMuxer::Target::File, "file:" + dir.file("record.flv"), true},
        {FlvMuxer::Target::File, pipe, false},
        {FlvMuxer::Target::File, "tcp://" + loopback, false},
        {FlvMuxer::Target::File, "rtmp://" + loopback + "/live/key", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        FlvMuxer muxer;
        std::string error;
        EXPECT_EQ(muxer.open(c.url, c.target, 2000, error), c.opens) << error;
        if (!c.opens) {
            EXPECT_NE(error.find("open"), std::string::npos) << error;
        }
        // What was refused reached no port and no pipe.
        EXPECT_FALSE(trap.reached());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("link.flv")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("link-plain.flv")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("record.flv")));
}

} // namespace
