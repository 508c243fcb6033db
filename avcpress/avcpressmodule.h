#pragma once
// The encoding module: converts composed 32-bit frames to I420 straight into
// x264's input pictures, opens the encoder at the frame size (a new size or
// frame rate is a full reopen: new stream header, IDR first) and reconfigures
// the bitrate of the running encoder. Runs only under the engine's lock.
//
// The encoder is closed or reopened only by encodeFrame, onVideoSizeChanged
// and closeEncoder, which the engine calls on the frame path, before the
// module's first frame or after its last; resetEncoderParam and forceKeyFrame
// leave the output buffers alone, so a frame being emitted stays intact.

#include "avcpress.h"
#include "avcpresstuning.h"
#include "encodedframeinfo.h"
#include "iavcpress.h"

#include "x264api.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class AvcpressModule {
public:
    enum class EncodeStatus { Dropped, Queued, Encoded };

    explicit AvcpressModule(const std::string& x264LibraryFile);
    ~AvcpressModule();
    AvcpressModule(const AvcpressModule&) = delete;
    AvcpressModule& operator=(const AvcpressModule&) = delete;

    // The x264 library and every entry point we call are there.
    bool isUsable() const;

    void setParam(const KxVelvane::EncoderParam& param);
    // Opens the encoder at the current settings; true when it is open.
    bool openEncoder();
    void closeEncoder();
    // Reopens unless the encoder is open at this size already. True when an
    // encoder is open afterwards.
    bool onVideoSizeChanged(int width, int height);
    // A new bitrate reconfigures the running encoder; a new frame rate
    // reopens it at the next frame. False when the values are unusable or
    // x264 refused them; the old ones then stay.
    bool resetEncoderParam(int fps, int bitrateKbps);
    void forceKeyFrame();

    // Encoded: out describes an access unit that stays valid until the next
    // encodeFrame, close or destruction. Queued: x264 holds it back.
    EncodeStatus encodeFrame(const unsigned char* bgra, unsigned int bytesPerLine, KxVelvane::KXSize size,
                             unsigned long timestampMs, EncodedFrameInfo& out);

    // After the last frame: whether x264 still holds frames, and the next of
    // them (Queued when this call put none out, Dropped when x264 failed or
    // holds none).
    bool hasDelayedFrames() const;
    EncodeStatus flushFrame(EncodedFrameInfo& out);

    bool isOpen() const { return m_open && m_binding->isOpen(); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int fps() const { return m_fps; }
    int bitrateKbps() const { return m_bitrateKbps; }

private:
    // Each kind of dropped frame is logged once per open, then only counted.
    enum DropReason { DropNotOpen, DropWrongSize, DropBadBuffer, DropEncodeFailed, DropReasonCount };
    // Counts the drop; true for the first of its kind since the last open.
    bool countDrop(DropReason reason);
    void reopenForFrameRate();
    bool allocatePictures();
    void freePictures();
    void logDropCounts();

    using PictureInitFunc = decltype(&::x264_picture_init);
    using PictureAllocFunc = decltype(&::x264_picture_alloc);
    using PictureCleanFunc = decltype(&::x264_picture_clean);

    std::unique_ptr<Avcpress> m_binding;
    PictureInitFunc m_pictureInit = nullptr;
    PictureAllocFunc m_pictureAlloc = nullptr;
    PictureCleanFunc m_pictureClean = nullptr;

    bool m_open = false;
    int m_width = 0;
    int m_height = 0;
    int m_fps = 0;
    int m_bitrateKbps = 0;
    bool m_paramFlag = false;  // kept, never consulted
    bool m_reopenPending = false;
    int m_fpsBeforeReopen = 0;
    int m_bitrateBeforeReopenKbps = 0;
    bool m_cbr = avcpress_tuning::kConstantBitrate;

    std::array<x264_picture_t, avcpress_tuning::kPictureCount> m_pictures {};
    std::array<bool, avcpress_tuning::kPictureCount> m_pictureAllocated {};
    int m_nextPicture = 0;
    // x264 wants strictly increasing input pts; equal clock readings are bumped.
    int64_t m_lastPts = 0;
    bool m_anyPts = false;

    std::array<unsigned, DropReasonCount> m_dropCounts {};
};
