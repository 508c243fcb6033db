#pragma once
// A filter that a source runs over every new segment, in order.

struct AudioSegment;

class AudioFilter {
public:
    virtual ~AudioFilter() = default;
    // value: decibels below full scale, as the engine is given it.
    virtual void SetThreshold(int value) = 0;
    // Works on the segment in place; answers the segment to pass on.
    virtual AudioSegment* Process(AudioSegment* segment) = 0;
};
