#pragma once
// What one side of the comparison did in a run.

#include "castkittypes.h"
#include "memorytrace.h"
#include "recordedvideo.h"
#include "streamwatcher.h"
#include "threadcpu.h"
#include "x264settings.h"

#include <string>
#include <vector>

struct SideFigures {
    std::string failure;  // empty when it ran
    double seconds = 0;
    double cpuSeconds = 0;  // of the work alone: the bench's painters and viewers left out
    MemoryTrace memory;
    StreamWatcher::Figures latency;
    RecordedVideo video;
    // The threads' CPU from start to just before the stop (by name).
    std::vector<ThreadCpu::Group> threads;
    X264Settings x264;
    bool hasDrops = false;  // ours only: where the facade says frames were dropped
    KxVelvane::FrameDrops drops;
    // Ours only: how long after it was heard the sound went out to the
    // publisher (the mix's wait and the encoder); negative when unknown.
    double soundOutMedianMs = -1;
    double soundOutMostMs = -1;
    // The delay the sound mix kept for its slowest source: last, most.
    double mixDelayMs = -1;
    double mostMixDelayMs = -1;

    double cpuMsPerFrame() const { return video.frames > 0 ? cpuSeconds * 1000.0 / video.frames : 0; }
    double corePercent() const { return seconds > 0 ? cpuSeconds / seconds * 100.0 : 0; }
};
