/*
 * Turns a picture into a twelve-byte frame that carries just its size, paired with the stream
 * header FakeEngines holds for that size. A size given to setVideoSize waits as pending until the
 * next encodeFrame adopts it, together with its header and a key frame. The open flag, sizes,
 * header and key request are shared between threads under m_lock, while the frame itself goes out
 * through sigEncodedFrame after the lock is dropped.
 */
#include "fakeavcpress.h"

#include "fakeengines.h"
#include "fakejournal.h"

#include <cstring>

namespace {

constexpr unsigned int kFrameBytes = 12;  // 4-byte length + width + height

// Most significant byte first whatever the host's order: 640 is 0x00000280 and goes out as 00 00
// 02 80.
void putBigEndian(unsigned char* at, uint32_t value)
{
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

uint32_t getBigEndian(const unsigned char* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
}

} // namespace

bool fakeFrameSize(const unsigned char* data, unsigned int length, int& width, int& height)
{
    // The length prefix counts the bytes after itself, so it must read 8 in a frame of 12. On
    // false, width and height keep the caller's values.
    if (!data || length != kFrameBytes || getBigEndian(data) != kFrameBytes - 4)
        return false;
    width = static_cast<int>(getBigEndian(data + 4));
    height = static_cast<int>(getBigEndian(data + 8));
    return true;
}

FakeAvcpress* FakeAvcpress::create()
{
    auto* engine = new FakeAvcpress;
    FakeEngines::instance().avcpress = engine;
    FakeJournal::instance().add("avcpress.create");
    return engine;
}

bool FakeAvcpress::init(const KxVelvane::EncoderParam& param)
{
    FakeJournal::instance().add(journalText("avcpress.init %dx%d %d %d", param.width, param.height, param.fps,
                                            param.bitrateKbps));
    std::lock_guard<std::mutex> guard(m_lock);
    // A second init while open succeeds but keeps the running size and header; new parameters take
    // effect only after uninit.
    if (m_open)
        return true;
    m_open = true;
    m_width = param.width;
    m_height = param.height;
    // A size still pending from before would otherwise replace param's at the first frame.
    m_pendingWidth = m_pendingHeight = 0;
    m_header = FakeEngines::instance().headerFor(m_width, m_height);
    m_keyNext = true;
    return true;
}

void FakeAvcpress::uninit()
{
    FakeJournal::instance().add("avcpress.uninit");
    std::lock_guard<std::mutex> guard(m_lock);
    m_open = false;
}

void FakeAvcpress::release()
{
    FakeJournal::instance().add("avcpress.release");
    // Cleared before the delete so that the registry never points at a destroyed engine.
    FakeEngines::instance().avcpress = nullptr;
    delete this;
}

bool FakeAvcpress::encodeFrame(unsigned char* bgra, unsigned int bytesPerLine, KxVelvane::KXSize size,
                               unsigned long timestampMs)
{
    unsigned char frame[kFrameBytes];
    std::string header;
    bool key = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_open || !bgra) {
            ++m_framesRefused;
            return false;
        }
        // Adopted before the size check below: after setVideoSize(1280, 720) the next frame must
        // already be 1280x720, and one still at the old size is refused.
        if (m_pendingWidth > 0) {
            // Reopened at the new size: a new header, a key frame first.
            m_width = m_pendingWidth;
            m_height = m_pendingHeight;
            m_pendingWidth = m_pendingHeight = 0;
            m_header = FakeEngines::instance().headerFor(m_width, m_height);
            m_keyNext = true;
        }
        // Rows may be padded but not short: a 640 pixel wide BGRA picture needs at least 2560
        // bytes per line.
        if (int(size.width) != m_width || int(size.height) != m_height || bytesPerLine < unsigned(m_width) * 4) {
            ++m_framesRefused;
            return false;
        }
        // Reads the picture's corners: a lent buffer that is gone shows here.
        volatile unsigned char sample = bgra[0] ^ bgra[size_t(m_height - 1) * bytesPerLine + size_t(m_width) * 4 - 1];
        (void)sample;
        putBigEndian(frame, kFrameBytes - 4);
        putBigEndian(frame + 4, uint32_t(m_width));
        putBigEndian(frame + 8, uint32_t(m_height));
        header = m_header;
        key = m_keyNext;
        // Reached only by an accepted frame, so a refused one leaves the key request standing.
        m_keyNext = false;
    }
    ++m_framesEncoded;
    const auto stamp = static_cast<unsigned int>(timestampMs);
    // Emitted outside m_lock, so a handler can call back into the encoder without deadlock. The
    // frame bytes live on this stack and are gone once the call returns.
    sigEncodedFrame.emit(header, frame, kFrameBytes, stamp, stamp, key, key ? 3 : 2);
    return true;
}

void FakeAvcpress::setVideoSize(int width, int height)
{
    FakeJournal::instance().add(journalText("avcpress.setVideoSize %dx%d", width, height));
    std::lock_guard<std::mutex> guard(m_lock);
    if (width == m_width && height == m_height)
        return;
    m_pendingWidth = width;
    m_pendingHeight = height;
}

bool FakeAvcpress::resetEncoderParam(int fps, int bitrateKbps)
{
    // Only noted: the frames carry neither rate, so nothing else changes.
    FakeJournal::instance().add(journalText("avcpress.resetEncoderParam %d %d", fps, bitrateKbps));
    return true;
}

void FakeAvcpress::requestKeyFrame(int delayMs)
{
    FakeJournal::instance().add(journalText("avcpress.requestKeyFrame %d", delayMs));
    std::lock_guard<std::mutex> guard(m_lock);
    // The delay is journalled but not waited for; the next accepted frame is the key frame.
    m_keyNext = true;
}
