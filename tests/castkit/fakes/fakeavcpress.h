#pragma once
// An encoder that behaves as the real one does towards its caller: it takes
// frames of its own size only, takes a new size at the next frame, and hands
// out each "encoded" frame with the stream header of its size (the header a
// test gave FakeEngines for that size). The frame's bytes are one NAL-shaped
// unit that carries the picture size, so the fake publisher can tell which
// header a frame belongs to.

#include "fakes_global.h"
#include "iavcpress.h"

#include <atomic>
#include <mutex>
#include <string>

class FAKES_EXPORT FakeAvcpress final : public KxVelvane::IAvcpress {
public:
    static FakeAvcpress* create();

    bool init(const KxVelvane::EncoderParam& param) override;
    void uninit() override;
    void release() override;
    bool encodeFrame(unsigned char* bgra, unsigned int bytesPerLine, KxVelvane::KXSize size,
                     unsigned long timestampMs) override;
    void setVideoSize(int width, int height) override;
    bool resetEncoderParam(int fps, int bitrateKbps) override;
    void requestKeyFrame(int delayMs) override;
    uint64_t droppedFrames() override { return uint64_t(m_framesRefused.load()); }

    int framesEncoded() const { return m_framesEncoded.load(); }
    int framesRefused() const { return m_framesRefused.load(); }

private:
    FakeAvcpress() = default;
    ~FakeAvcpress() override = default;

    std::mutex m_lock;
    bool m_open = false;
    int m_width = 0;
    int m_height = 0;
    int m_pendingWidth = 0;
    int m_pendingHeight = 0;
    bool m_keyNext = false;
    std::string m_header;
    std::atomic<int> m_framesEncoded{0};
    std::atomic<int> m_framesRefused{0};
};

// The picture size an encoded frame of the fake encoder carries; false for
// other bytes.
FAKES_EXPORT bool fakeFrameSize(const unsigned char* data, unsigned int length, int& width, int& height);
