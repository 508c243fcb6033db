#pragma once
// SimpleScreenRecorder (Debian's simplescreenrecorder) without a window: the
// picture's rectangle at the same frame rate, no cursor, the sink's monitor
// from PulseAudio, libx264 told our encoder's settings, AAC, FLV to the
// server. Its settings file lies in a private HOME; it starts recording at
// once and stops through its standard input.

#include "liveshape.h"
#include "programside.h"
#include "tempdir.h"

#include <string>

class ScreenRecorderSide : public ProgramSide {
public:
    // Whether the program is installed (the bench leaves it out if not).
    static bool installed();

    ScreenRecorderSide(const LiveShape& shape, std::string display, std::string pulseSource,
                       std::string label = "SSR");

    std::string label() const override { return m_label; }
    std::string description() const override;
    bool start(const std::string& url, SideFigures& figures) override;

private:
    // libx264's options as the program's settings take them.
    std::string videoOptions() const;
    std::string settingsFor(const std::string& url) const;

    const LiveShape m_shape;
    const std::string m_display;
    const std::string m_pulseSource;
    const std::string m_label;
    testsupport::TempDir m_home;
};
