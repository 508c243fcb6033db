#pragma once
// Records what an encoder emits, copying the lent buffers, and helpers to
// look inside the packed access units.

#include "iavcpress.h"
#include "sigslot.h"

#include <mutex>
#include <string>
#include <vector>

namespace avtest {

struct RecordedFrame {
    std::string header;
    std::string data;
    unsigned int pts = 0;
    unsigned int dts = 0;
    bool keyFrame = false;
    int priority = 0;
};

class FrameRecorder : public sigslot::has_slots {
public:
    explicit FrameRecorder(KxVelvane::IAvcpress& encoder);
    ~FrameRecorder() override;

    void onEncodedFrame(const std::string& header, unsigned char* data, unsigned int len, unsigned int pts,
                        unsigned int dts, bool keyFrame, int priority);

    std::vector<RecordedFrame> frames() const;
    size_t count() const;
    void clear();

private:
    mutable std::mutex m_lock;
    std::vector<RecordedFrame> m_frames;
};

// The NAL units of a length-prefixed access unit; empty when the lengths do
// not add up to the data.
std::vector<std::string> nalUnits(const std::string& accessUnit);
// Their types.
std::vector<int> nalTypes(const std::string& accessUnit);

} // namespace avtest
