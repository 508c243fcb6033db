#pragma once
// The H.264 encoder's interface: composed BGRA frames in, H.264 access units
// (4-byte big-endian NAL lengths) out through sigEncodedFrame. Every operation
// is serialised by the encoder's lock.

#include "kxsize.h"
#include "sigslot.h"

#include <string>

namespace KxVelvane {

struct EncoderParam {
    int width = 0;
    int height = 0;
    int fps = 0;
    int bitrateKbps = 0;
    bool flag = false;  // stored, never consulted
};

class IAvcpress {
public:
    // avcHeader (AVCDecoderConfigurationRecord), data, length, pts, dts,
    // key frame, priority (highest nal_ref_idc). Buffers are lent for the call.
    xsignals::signal<void(const std::string&, unsigned char*, unsigned int, unsigned int, unsigned int, bool, int)>
        sigEncodedFrame;

    virtual ~IAvcpress() = default;
    virtual bool init(const EncoderParam& param) = 0;
    virtual void uninit() = 0;
    virtual void release() = 0;
    virtual void encodeFrame(unsigned char* bgra, unsigned int bytesPerLine, KXSize size,
                             unsigned long timestampMs) = 0;
    virtual void setVideoSize(int width, int height) = 0;
    virtual void resetEncoderParam(int fps, int bitrateKbps) = 0;
    virtual void requestKeyFrame(int delayMs) = 0;
};

} // namespace KxVelvane

extern "C" {
using CreateAvcpressFunc = KxVelvane::IAvcpress* (*)();
}
