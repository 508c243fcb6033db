#pragma once
// Drives the RTMP publisher: loads it, connects it when a live starts, hands
// it the stream header, video frames and audio packets, records locally, and
// turns the publisher's notices (from its own threads) into events handled on
// the GUI thread. When the link breaks it asks the application for a new push
// address and reconnects; every connect of the reconnection that fails counts
// as a try and the next follows after the retry delay, until the tries are
// used up and the live is given up. The local recording takes every frame
// whatever the link does.

#include "castkit_global.h"
#include "castkittypes.h"
#include "engineloader.h"
#include "ipushlink.h"
#include "locked.h"
#include "retrytimer.h"
#include "sigslot.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class AppLiveDataCenter;
class UIConfigure;

class CASTKIT_EXPORT PushlinkHelper : public QObject, public xsignals::trackable {
    Q_OBJECT

public:
    // The live's result when publishing is given up.
    static constexpr int kGiveUpResult = KxVelvane::StartLiveGivenUp;

    PushlinkHelper(AppLiveDataCenter* dataCenter, UIConfigure* settings, QObject* parent = nullptr);
    ~PushlinkHelper() override;

    // In place of the QTimers of the retry delay (link lost or a connect
    // failed -> ask for a new address) and of the wait for that address.
    void setRetryTimers(std::unique_ptr<RetryTimer> retryDelay, std::unique_ptr<RetryTimer> addressWait);

    // The publisher library of the install folder; runs once.
    void loadPublisher();
    void loadPublisherFrom(const std::wstring& libraryPath);
    KxVelvane::IPushlink* publisher() const { return m_publisher.get(); }
    // Video frames the links dropped from their queues since the live started.
    uint64_t droppedVideoFrames() const;

    bool connectSvr(const std::string& url, const std::string& code);
    // The live's first connect, with the stored address; failure gives up.
    void reconnect();
    // The application's new address while the reconnection waits for one:
    // stored, then connected; failure is a try of the reconnection. Any
    // other address (one the platform hands out for another reason, a speed
    // test's say) leaves the running link alone.
    void setPublishInfo(const std::string& url, const std::string& code);
    void giveUp();
    void disConnectSvr();

    // Output thread. The publisher gets every new header (the recording
    // needs it whatever the link does); true when the current connection
    // has it.
    bool setAVConfigInfo(const std::string& avcHeader, int fps, int bitrateKbps, int width, int height);
    // Output thread: every frame goes to the publisher; true when the
    // connection took it.
    bool sendVideoFrame(unsigned char* data, unsigned int length, unsigned int pts, unsigned int dts,
                        bool keyFrame, int priority);
    // Audio thread, likewise.
    bool sendAudioFrame(const std::string& aacHeader, const char* data, unsigned int length, unsigned int pts);
    // GUI thread: the audio stream of the live, declared before its first
    // packet (empty: none).
    void setAudioConfigInfo(const std::string& aacHeader);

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
    // A connect of the reconnection; a failure is a try, and the next one
    // follows after the retry delay.
    void retryConnect(const std::string& url, const std::string& code);
    void scheduleRetry();

    // Whether the current connection has the stream header. Locked around
    // clearing it and connecting (GUI thread) and around the readiness
    // check, the header hand-over and setting it (output thread), so a
    // header given to a connection being replaced never marks the new one
    // as configured.
    Locked<bool> m_configured{false};
    int m_retryCount = 0;
    // The link was lost and no connect has held since; GUI thread only.
    bool m_reconnecting = false;
    std::unique_ptr<RetryTimer> m_retryTimer;    // link lost or connect failed -> ask for a new address
    std::unique_ptr<RetryTimer> m_requestTimer;  // asked, no answer -> try the stored address
    // Bumped when a live starts or stops; a link-broken notice carries the
    // value it was posted under (publisher thread), so a notice still queued
    // from an earlier live starts nothing.
    std::atomic<int> m_liveSession{0};

    AppLiveDataCenter* m_dataCenter;
    UIConfigure* m_settings;
    uint64_t m_audioLogAtMs = 0;  // audio thread only
    // The header the publisher was last given; output thread only.
    std::string m_handedHeader;
    // Declared last: released first, so the publisher's threads have
    // stopped before the members its callbacks reach go.
    LoadedEngine<KxVelvane::IPushlink> m_publisher;
    // The publisher's count when the live started.
    std::atomic<uint64_t> m_droppedBeforeLive{0};
};
