#pragma once
// ffmpeg's one-liner for the same job: x11grab of the picture's rectangle,
// the sink's monitor from PulseAudio, libx264 at the same constant bitrate
// (with x264's own filler), 4:2:0, the same key interval, AAC, FLV to the
// server. Either the command a user would write (-tune zerolatency), or one
// told our encoder's settings exactly.

#include "liveshape.h"
#include "programside.h"

#include <string>
#include <vector>

class FfmpegSide : public ProgramSide {
public:
    enum class Settings { ZeroLatency, Ours };
    // Without sound ffmpeg's FLV muxer does not hold each video packet until
    // the sound has caught up with it: the latency of its video path alone.
    enum class Sound { Aac, None };

    FfmpegSide(std::string label, const LiveShape& shape, std::string display, std::string pulseSource,
               Settings settings, Sound sound, std::string outputFile);

    std::string label() const override { return m_label; }
    std::string description() const override;
    bool start(const std::string& url, SideFigures& figures) override;

private:
    std::vector<std::string> commandLine(const std::string& url) const;

    const std::string m_label;
    const LiveShape m_shape;
    const std::string m_display;
    const std::string m_pulseSource;
    const Settings m_settings;
    const Sound m_sound;
    const std::string m_outputFile;
};
