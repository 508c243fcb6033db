#pragma once
// The clock that stands in for a missing system-sound device: 10 ms of
// silence for every 10 ms that pass on the performance-counter clock, so the
// microphone is still mixed and encoded, and silence still goes out when
// there is no microphone either.

#include "audiosource.h"

#include <vector>

class SilentAudioSource : public AudioSource {
public:
    SilentAudioSource();

    std::wstring GetDeviceName() override { return L"silence"; }
    bool GetNextBuffer(void** data, unsigned* frames, uint64_t* stamp) override;
    void ReleaseBlock() override {}

private:
    std::vector<float> m_silence;
    uint64_t m_nextBlockNs = 0;
};
