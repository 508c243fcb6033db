#pragma once
// What a recording of flash-and-burst events holds, read by decoding it
// (libavformat, libavcodec) and placed by its packets' time stamps, however
// its tags are ordered: each flash (the first light picture after a dark one)
// and, per band, each tone burst's onset (where its level first reaches half
// its peak). The recorded sound begins wherever the live began, in the middle
// of whatever played (a tone, say): that start rings through every band like
// a burst's onset, so no onset is looked for in its first moments.

#include <string>
#include <vector>

struct RecordedFlash {
    double seconds = 0;          // the light picture's time stamp
    double previousSeconds = 0;  // the picture before it (a gap shows here)
};

struct RecordedFlashes {
    std::string failure;  // empty when the file was read
    double frameSeconds = 0;  // the median time between pictures
    std::vector<RecordedFlash> flashes;
    std::vector<std::vector<double>> onsets;  // per band asked for, in seconds
    // Onsets are looked for from here (shortly after the first sound) to
    // the end of the sound.
    double burstsFromSeconds = 0;
    double audioEndSeconds = 0;
};

// bandsHz: the burst frequencies to find; they lie well apart.
RecordedFlashes readRecordedFlashes(const std::string& file, const std::vector<double>& bandsHz);
