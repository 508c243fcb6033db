#pragma once
// A publisher that notes its calls and checks the stream it is given: each
// video frame must travel under the header of its own picture size (see
// FakeAvcpress), the latest header it was handed (a new connection starts
// with it, as the real publisher's do).

#include "fakes_global.h"
#include "ipushlink.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

class FAKES_EXPORT FakePushlink final : public KxVelvane::IPushlink {
public:
    static FakePushlink* create();

    void init() override;
    void release() override;
    bool connect(const std::string& url, const std::string& code) override;
    void disconnect() override;
    bool isReady() override { return m_ready.load(); }
    void setAVConfigInfo(const std::string& avcHeader, int fps, int bitrateKbps, int width, int height) override;
    bool sendVideoFrame(unsigned char* data, unsigned int length, unsigned int pts, unsigned int dts, bool keyFrame,
                        int priority, int reserved) override;
    bool sendAudioFrame(const std::string& aacHeader, const char* data, unsigned int length,
                        unsigned int pts) override;
    void startRecord(const std::wstring& folder) override;
    void stopRecord() override;
    void setAudioConfigInfo(const std::string& aacHeader) override;
    uint64_t droppedVideoFrames() override { return m_droppedVideoFrames.load(); }
    void setConnectAborted(bool aborted) override;

    // What droppedVideoFrames answers: the links' drops since the publisher was made.
    void setDroppedVideoFrames(uint64_t count) { m_droppedVideoFrames = count; }

    // A connection that was not ready at once becomes ready.
    void becomeReady() { m_ready = m_connected.load(); }
    // A connect runs now (one that hangs waits for its abort).
    bool connecting() const { return m_connecting.load(); }

    int videoFrames() const { return m_videoFrames.load(); }
    // Frames the connection took before any header, or under a header of
    // another picture size.
    int misplacedFrames() const { return m_misplacedFrames.load(); }
    int audioFrames() const { return m_audioFrames.load(); }

private:
    FakePushlink() = default;
    ~FakePushlink() override = default;

    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_connecting{false};
    std::mutex m_lock;
    std::condition_variable m_abortChanged;
    bool m_connectAborted = false;  // under m_lock
    std::string m_header;  // the latest; empty before the first
    std::atomic<int> m_videoFrames{0};
    std::atomic<int> m_misplacedFrames{0};
    std::atomic<int> m_audioFrames{0};
    std::atomic<uint64_t> m_droppedVideoFrames{0};
};
