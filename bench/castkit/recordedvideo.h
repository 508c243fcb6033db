#pragma once
// What the server recorded of one side's video: the frames that arrived,
// the frame periods that went without one, the bitrate.

#include <string>

struct RecordedVideo {
    int frames = 0;
    int late = 0;     // gaps of more than one and a half frame periods
    int skipped = 0;  // frame periods that such gaps left empty
    double kbps = 0;  // video bitrate received

    // Reads the recording's video packets with ffprobe; each gap is printed
    // with where it lies (one at the start is the stream's opening).
    static RecordedVideo of(const std::string& file, int fps);
};
