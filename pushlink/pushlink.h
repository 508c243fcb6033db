#pragma once
// The RTMP publisher: one connection and one local recording, each an FLV
// output with its own writer thread, fed by the GUI, output and audio
// threads through IPushlink.

#include "ipushlink.h"
#include "locked.h"
#include "pushlinksettings.h"
#include "streamconfig.h"
#include "streamwriter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <thread>

class Pushlink final : public KxVelvane::IPushlink {
public:
    Pushlink();
    ~Pushlink() override;

    void init() override;
    void release() override;
    bool connect(const std::string& url, const std::string& code) override;
    void disconnect() override;
    bool isReady() override;
    void setAVConfigInfo(const std::string& avcHeader, int fps, int bitrateKbps, int width, int height) override;
    bool sendVideoFrame(unsigned char* data, unsigned int length, unsigned int pts, unsigned int dts, bool keyFrame,
                        int priority, int reserved) override;
    bool sendAudioFrame(const std::string& aacHeader, const char* data, unsigned int length,
                        unsigned int pts) override;
    void startRecord(const std::wstring& folder) override;
    void stopRecord() override;
    void setAudioConfigInfo(const std::string& aacHeader) override;
    uint64_t droppedVideoFrames() override;
    void setConnectAborted(bool aborted) override;

private:
    // What the once-a-second report of a link last said.
    struct LinkReport {
        uint64_t linkId = 0;
        int64_t bytesSent = 0;
        uint64_t sampledNs = 0;
        uint32_t dropped = 0;
        uint32_t slowWrites = 0;
        bool congested = false;
    };

    StreamWriterCallbacks linkCallbacks(uint64_t linkId);
    // The reporter thread: samples the link once a second, also while its
    // writer is stuck in a write.
    void reportLoop();
    void report(LinkReport& last);

    PushlinkSettings m_settings;
    bool m_initialised = false;

    // The two outputs and the latest configs, which open every new output;
    // locked only while packets are copied into a queue, never during I/O.
    struct Outputs {
        std::unique_ptr<StreamWriter> link;
        std::unique_ptr<StreamWriter> recorder;
        VideoConfig videoConfig;
        AudioConfig audioConfig;  // the declared audio stream
        bool badAudioLogged = false;
        bool badVideoLogged = false;
        uint64_t droppedByPastLinks = 0;  // video frames their queues dropped
        // The muxer a connect opens now, which an abort ends at once.
        FlvMuxer* connecting = nullptr;
        bool connectAborted = false;
    };
    Locked<Outputs> m_outputs;
    // A new output begins with the latest configs; then it takes the packets.
    static void install(Outputs& outputs, std::unique_ptr<StreamWriter>& slot, std::unique_ptr<StreamWriter> writer);

    std::atomic<bool> m_ready{false};
    // Callbacks of a link that is no longer current stay silent.
    std::atomic<uint64_t> m_linkId{0};
    std::atomic<uint64_t> m_recordId{0};
    std::string m_recordPath;  // GUI thread only

    Locked<bool> m_reporterStop{false};
    std::condition_variable m_reporterWake;
    std::thread m_reporter;
};
