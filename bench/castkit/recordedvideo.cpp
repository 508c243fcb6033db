/*
 * Derives frame count, gaps and bitrate from the packet times and sizes that ffprobe prints for a
 * recording. An empty file name, or output without packets, leaves all figures at zero.
 */
#include "recordedvideo.h"

#include "runprogram.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

RecordedVideo RecordedVideo::of(const std::string& file, int fps)
{
    RecordedVideo video;
    if (file.empty())
        return video;
    std::string output;
    testsupport::runProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                             "packet=dts_time,size", "-of", "csv=p=0", file},
                            &output);
    std::istringstream lines(output);
    double first = -1;
    double last = -1;
    double bytes = 0;
    // Integer division would give 0, hence 1.0.
    const double period = 1.0 / fps;
    for (std::string line; std::getline(lines, line);) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        // Each line is "time,size"; atof stops at the comma. Decoding times are used because they
        // rise from packet to packet, even where frames are reordered for display.
        const double at = std::atof(line.c_str());
        bytes += std::atof(line.c_str() + comma + 1);
        if (last >= 0 && at - last > 1.5 * period) {
            std::fprintf(stderr, "recording %s: %.0f ms without a frame before %.3f s\n", file.c_str(),
                         (at - last) * 1000.0, at - first);
            ++video.late;
            // At 25 fps a period is 40 ms and a gap counts from above 60 ms. A step of 120 ms is
            // three periods, so two frames are missing.
            video.skipped += int(std::lround((at - last) / period)) - 1;
        }
        if (first < 0)
            first = at;
        last = at;
        ++video.frames;
    }
    // The last frame lasts a period too: 50 frames at 25 fps lie 1.96 s apart from first to last
    // but fill 2 s, so 500000 bytes give 2000 kbit/s.
    if (last > first)
        video.kbps = bytes * 8 / 1000 / (last - first + period);
    return video;
}
