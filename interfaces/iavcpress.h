#pragma once
// The H.264 encoder's interface: composed BGRA frames in, H.264 access units
// (4-byte big-endian NAL lengths) out through sigEncodedFrame. Every operation
// is serialised by the encoder's lock; sigEncodedFrame is emitted after that
// lock is left, so settings calls never wait for the frame's receivers.

#include "kxsize.h"
#include "sigslot.h"

#include <cstdint>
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
    // avcHeader (AVCDecoderConfigurationRecord of the encoder that produced
    // the frame), data, length in bytes, pts and dts in milliseconds, key
    // frame (holds an IDR slice), priority (highest nal_ref_idc of its
    // slices). Both buffers are lent for the call; a receiver copies what it
    // keeps and must not call back into the encoder.
    xsignals::signal<void(const std::string&, unsigned char*, unsigned int, unsigned int, unsigned int, bool, int)>
        sigEncodedFrame;

    virtual ~IAvcpress() = default;
    // Loads the x264 library and opens the encoder at param's size. False
    // when the library cannot be used or the encoder refuses the settings
    // (frames are then dropped). A second init without uninit keeps the
    // running encoder and returns whether it is open.
    virtual bool init(const EncoderParam& param) = 0;
    // Emits the frames the encoder still holds (within a bounded time), then
    // closes it; frames handed in afterwards are dropped.
    virtual void uninit() = 0;
    // Deletes the object. Frames must have stopped.
    virtual void release() = 0;
    // Converts and encodes one frame; sigEncodedFrame is emitted before it
    // returns when the encoder hands out an access unit. True when the
    // encoder took the frame, false when it was dropped (not initialised,
    // another size than the encoder's, encoder not open, encoding failed).
    virtual bool encodeFrame(unsigned char* bgra, unsigned int bytesPerLine, KXSize size,
                             unsigned long timestampMs) = 0;
    // Takes effect at the next frame: the encoder reopens at the new size.
    virtual void setVideoSize(int width, int height) = 0;
    // A new bitrate reconfigures the running encoder; a new frame rate
    // reopens it at the next frame (new stream header, IDR first). False
    // when the encoder or the values refused it; the previous settings then
    // stay in force.
    virtual bool resetEncoderParam(int fps, int bitrateKbps) = 0;
    // An IDR picture after delayMs (at the next frame for 0 or less). A
    // request can bring an armed one forward, never put it off.
    virtual void requestKeyFrame(int delayMs) = 0;
    // Frames handed in since init that produced no picture (not open, another
    // size, a bad buffer, reopened meanwhile, x264 failed), kept after uninit.
    virtual uint64_t droppedFrames() = 0;
};

} // namespace KxVelvane

extern "C" {
using CreateAvcpressFunc = KxVelvane::IAvcpress* (*)();
}
