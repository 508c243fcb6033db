#pragma once
// Drives the RTMP publisher: loads it, connects it when a live starts, hands
// it the stream header, video frames and audio packets, records locally, and
// turns the publisher's notices (from its own threads) into events handled on
// the GUI thread. When the link breaks it asks the application for a new push
// address and reconnects, or gives the live up after repeated losses.

#include "castkit_global.h"
#include "castkittuning.h"
#include "engineloader.h"
#include "ipushlink.h"
#include "locked.h"
#include "sigslot.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <string>

class AppLiveDataCenter;
class UIConfigure;

class CASTKIT_EXPORT PushlinkHelper : public QObject, public xsignals::trackable {
    Q_OBJECT

public:
    // The live's result when publishing is given up.
    static constexpr int kGiveUpResult = 65537;

    struct Timing {
        int retryDelayMs = castkit::tuning::kLinkRetryDelayMs;         // link lost -> ask for a new address
        int requestTimeoutMs = castkit::tuning::kNewAddressTimeoutMs;  // no new address -> try the stored one
        int audioLogIntervalMs = castkit::tuning::kAudioLogIntervalMs;
    };

    PushlinkHelper(AppLiveDataCenter* dataCenter, UIConfigure* settings, QObject* parent = nullptr);
    ~PushlinkHelper() override;

    void setTiming(const Timing& timing) { m_timing = timing; }

    // The publisher library of the install folder; runs once.
    void loadPublisher();
    void loadPublisherFrom(const std::wstring& libraryPath);
    KxVelvane::IPushlink* publisher() const { return m_publisher.get(); }

    bool connectSvr(const std::string& url, const std::string& code);
    void reconnect();
    void giveUp();
    void disConnectSvr();

    // Output thread. True when the publisher took the header on the current
    // connection.
    bool setAVConfigInfo(const std::string& avcHeader, int fps, int bitrateKbps, int width, int height);
    bool sendVideoFrame(unsigned char* data, unsigned int length, unsigned int pts, unsigned int dts,
                        bool keyFrame, int priority);
    // Audio thread.
    bool sendAudioFrame(const std::string& aacHeader, const char* data, unsigned int length, unsigned int pts);

    void startRecord();
    void stopRecord();
    // Output thread: false while the GUI thread (re)connects.
    bool isConfigured();
    void clearConfigured();
    void resetRetryCount() { m_retryCount = 0; }
    int retryCount() const { return m_retryCount; }

    // What the helper asks of the other engines; the facade connects them.
    xsignals::signal<void()> sigRequestNewPublishCode;  // the application shall fetch a new address
    xsignals::signal<void(int)> sigRequestKeyFrame;     // encoder: key frame within the delay
    xsignals::signal<void(int)> sigLocalRecordResult;   // desktop engine: record status
    xsignals::signal<void(int)> sigUploadBitrate;       // desktop engine: kbit/s
    xsignals::signal<void(int)> sigNetworkTooSlow;      // desktop engine: warning on/off

protected:
    bool event(QEvent* e) override;

private slots:
    void on_retryDelayTimeout();
    void on_reqCode_Timeout();

private:
    // Publisher callbacks, on the publisher's threads: each posts an event.
    void on_sigLinkBroken();
    void onRecordStatus(int status);
    void onRequestKeyFrame(int delayMs);
    void onDropFrames(unsigned int dropped, unsigned int total);
    void onSocketBlockCacl(unsigned int totalCount, unsigned int totalTime);
    void onBitrate(unsigned int kbps);
    void onSocketBlockStatus(int blocked);
    void on_sigLiveStart();
    void on_sigLiveStop();
    // The reconnection belongs to one live: a stop, a new start or giving up
    // ends it, and notices of an earlier live are ignored.
    void cancelRetry();
    bool liveRunning() const;

    // Whether the current connection has the stream header. Locked around
    // clearing it and connecting (GUI thread) and around the readiness
    // check, the header hand-over and setting it (output thread), so a
    // header given to a connection being replaced never marks the new one
    // as configured.
    Locked<bool> m_configured{false};
    int m_retryCount = 0;
    QTimer m_retryTimer;    // link lost -> ask for a new address
    QTimer m_requestTimer;  // asked, no answer -> try the stored address
    // Bumped when a live starts or stops; a link-broken notice carries the
    // value it was posted under (publisher thread), so a notice still queued
    // from an earlier live starts nothing.
    std::atomic<int> m_liveSession{0};

    AppLiveDataCenter* m_dataCenter;
    UIConfigure* m_settings;
    Timing m_timing;
    uint64_t m_audioLogAtMs = 0;  // audio thread only
    // Declared last: released first, so the publisher's threads have
    // stopped before the members its callbacks reach go.
    LoadedEngine<KxVelvane::IPushlink> m_publisher;
};
