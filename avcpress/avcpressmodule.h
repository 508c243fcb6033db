#pragma once
// The encoding module: checks composed 32-bit frames and converts them to
// I420, encodes the converted pictures, opens the encoder at the frame size
// (a new size or frame rate is a full reopen: new stream header, IDR first)
// and reconfigures the bitrate of the running encoder.
//
// The engine checks frames under its lock and encodes them on its encoder
// thread under the encoder lock; what changes the settings or the encoder
// holds both. The encoder is closed or reopened only by reopenForFrameRate,
// onVideoSizeChanged and closeEncoder, which the engine calls in the frame
// turn, when no frame is lent out; resetEncoderParam and forceKeyFrame leave
// the output buffers alone, so a frame being emitted stays intact.

#include "avcpress.h"
#include "avcpresstuning.h"
#include "encodehandoff.h"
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

    // Whether a frame can be encoded at the current settings; a refused one
    // is counted and its kind logged once per open.
    bool acceptFrame(const unsigned char* bgra, unsigned int bytesPerLine, KxVelvane::KXSize size);
    // libyuv's ARGB is B, G, R, A in memory: the composed frame's order.
    static void convert(const unsigned char* bgra, unsigned int bytesPerLine, I420Frame& frame);
    // Encoded: out describes an access unit that stays valid until the next
    // encodePicture, close or destruction. Queued: x264 holds it back.
    EncodeStatus encodePicture(const I420Frame& frame, EncodedFrameInfo& out);

    // A new frame rate waits for the next frame: the engine reopens then.
    bool reopenPending() const { return m_reopenPending; }
    void reopenForFrameRate();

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
    // The encoder thread counts only the last two.
    enum DropReason { DropNotOpen, DropWrongSize, DropBadBuffer, DropReopened, DropEncodeFailed, DropReasonCount };
    // Counts the drop; true for the first of its kind since the last open.
    bool countDrop(DropReason reason);
    void logDropCounts();

    using PictureInitFunc = decltype(&::x264_picture_init);

    std::unique_ptr<Avcpress> m_binding;
    PictureInitFunc m_pictureInit = nullptr;

    bool m_open = false;
    int m_width = 0;
    int m_height = 0;
    int m_fps = 0;
    int m_bitrateKbps = 0;
    bool m_paramFlag = false;  // kept, never consulted
    bool m_reopenPending = false;
    int m_fpsBeforeReopen = 0;
    int m_bitrateBeforeReopenKbps = 0;
    bool m_cbr = avcpress::tuning::kConstantBitrate;

    // x264 wants strictly increasing input pts; equal clock readings are bumped.
    int64_t m_lastPts = 0;
    bool m_anyPts = false;

    std::array<unsigned, DropReasonCount> m_dropCounts {};
};
