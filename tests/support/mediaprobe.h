#pragma once
// What ffprobe reads from a media file.

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

struct MediaProbe {
    bool ok = false;
    std::string videoCodec;  // "h264", empty when there is no video stream
    int width = 0;
    int height = 0;
    std::string audioCodec;  // "aac"
    int sampleRate = 0;
    int channels = 0;
    double durationSeconds = 0;
    // Stamps of the first and last packet of each stream, in seconds.
    double firstVideoSeconds = -1;
    double lastVideoSeconds = -1;
    double firstAudioSeconds = -1;
    double lastAudioSeconds = -1;
    bool firstVideoIsKey = false;
    int videoPackets = 0;
    int audioPackets = 0;
    bool videoDtsMonotonic = true;
    // The longest time between two packets of a stream that follow each
    // other (video by decoding time): a hole in the stream shows here.
    double largestVideoGapSeconds = 0;
    double largestAudioGapSeconds = 0;
    // Where those begin, for a failure message.
    double largestVideoGapAtSeconds = 0;
    double largestAudioGapAtSeconds = 0;
};

// Runs ffprobe on the file (streams, format and every packet).
MediaProbe probeMedia(const std::string& path);

// What `ffmpeg -v error` says while it decodes every packet of the file:
// empty when each one decodes cleanly (a stream header that does not fit its
// frames gives a line per broken slice).
std::string decodeErrors(const std::string& path);

// A recording a player can start: ffprobe read it, it holds H.264 video and
// AAC audio, and its video begins with a key frame.
testing::AssertionResult decodesFromAKeyFrame(const MediaProbe& probe);

} // namespace testsupport
