#pragma once
// Sides that run at the same time on the bench's display for a run's
// length, each publishing a stream of its own to the local server and
// watched there by a viewer of its own that reads the time code back. Their
// recordings give the frames, gaps and bitrate; the bench's own painters and
// viewers are left out of a side that runs in the bench's process.

#include "sidefigures.h"

#include <string>
#include <vector>

class DesktopLiveRig;
class LiveSide;
class StreamWatcher;
class TimecodeWindow;

class LiveSlot {
public:
    LiveSlot(DesktopLiveRig& rig, const TimecodeWindow& timecode, int fps, int seconds);

    // `stream` names its stream on the server (and so its recording).
    void add(LiveSide& side, std::string stream);
    // Runs them all; their figures in the order added.
    std::vector<SideFigures> run();

private:
    struct Entry {
        LiveSide* side = nullptr;
        std::string stream;
        SideFigures figures;
        bool running = false;
        double benchCpuAtStart = 0;
    };

    // The painters' and the viewers' CPU time so far.
    double benchCpuSeconds(const std::vector<StreamWatcher*>& viewers) const;
    void stopAll(std::vector<StreamWatcher*>& viewers, double elapsedSeconds);

    DesktopLiveRig& m_rig;
    const TimecodeWindow& m_timecode;
    const int m_fps;
    const int m_seconds;
    std::vector<Entry> m_entries;
};
