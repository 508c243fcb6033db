#pragma once
// Drives the RTMP publisher: loads it, connects it when a live starts, hands
// it the stream header, video frames and audio packets, records locally, and
// turns the publisher's notices (from its own threads) into events handled on
// the GUI thread. When the link breaks it asks the application for a new push
// address and reconnects; every connect of the reconnection that fails counts
// as a try and the next follows after the retry delay, until the tries are
// used up and the live is given up. Only a connection that holds (it carries
// media for a while) starts the tries again. The local recording takes every
// frame whatever the link does.
//
// A connect runs on the connector's thread, never on the GUI thread, and its
// result comes back there as a posted event; what follows a connect (the
// count, the timers, the log line, the key-frame request, giving up or the
// next try) runs then, in the order it would have run at once. A live's stop
// or a new start ends a connect still running at once; its result is then
// ignored.

#include "castkit_global.h"
#include "castkittypes.h"
#include "engineloader.h"
#include "ipushlink.h"
#include "locked.h"
#include "publisherconnector.h"
#include "retrytimer.h"
#include "sigslot.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
    // failed -> ask for a new address), of the wait for that address and of
    // the watch on a new connection (held -> the tries start again).
    void setRetryTimers(std::unique_ptr<RetryTimer> retryDelay, std::unique_ptr<RetryTimer> addressWait,
                        std::unique_ptr<RetryTimer> linkHeld);

    // The publisher library of the install folder; runs once.
    void loadPublisher();
    void loadPublisherFrom(const std::wstring& libraryPath);
    KxVelvane::IPushlink* publisher() const { return m_publisher.get(); }
    // Video frames the links dropped from their queues since the live started.
    uint64_t droppedVideoFrames() const;

    // What follows a connect, on the GUI thread, with its result.
    using ConnectDone = std::function<void(bool connected)>;
    // Starts the connect and returns at once; the result comes back on the
    // GUI thread, and `done` runs after the helper's own steps. A connect
    // still running is ended first, and its `done` never runs. Without a
    // publisher `done` runs at once with false.
    void connectSvr(const std::string& url, const std::string& code, ConnectDone done = {});
    bool isConnecting() const { return m_connecting.has_value(); }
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
    // Output thread: false while a connection is being made, and on a new
    // connection until it has the header.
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
    void on_connectionHeld();

private:
    // The connect on its way, with what follows it.
    struct PendingConnect {
        uint64_t id = 0;
        std::string shownUrl;  // as a log line may show it
        ConnectDone done;
    };

    // GUI thread: the connect's result came back.
    void onConnectFinished(uint64_t id, bool connected);
    void cancelConnect();
    // A connection that came up after its live ended goes again.
    void dropLeftOverLink(bool connected);
    void onLinkLost();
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
    // clearing it (GUI thread as a connect begins, connector thread once a
    // connection is made) and around the readiness check, the header
    // hand-over and setting it (output thread), so a header given to a
    // connection being replaced never marks the new one as configured.
    Locked<bool> m_configured{false};
    int m_retryCount = 0;
    // The link was lost and no connect has succeeded since; GUI thread only.
    bool m_reconnecting = false;
    std::unique_ptr<RetryTimer> m_retryTimer;    // link lost or connect failed -> ask for a new address
    std::unique_ptr<RetryTimer> m_requestTimer;  // asked, no answer -> try the stored address
    std::unique_ptr<RetryTimer> m_heldTimer;     // connected -> has the connection held?
    // GUI thread only.
    std::optional<PendingConnect> m_connecting;
    // A loss reported before the running connect's result: it is the new
    // connection's, once the result says it was made.
    bool m_lossWhileConnecting = false;
    // Packets the links took (output and audio threads), and their count
    // when the current connection was made (GUI thread).
    std::atomic<uint64_t> m_linkPackets{0};
    uint64_t m_linkPacketsAtConnect = 0;
    // Bumped when a live starts or stops; a link-broken notice carries the
    // value it was posted under (publisher thread), so a notice still queued
    // from an earlier live starts nothing.
    std::atomic<int> m_liveSession{0};

    AppLiveDataCenter* m_dataCenter;
    UIConfigure* m_settings;
    uint64_t m_audioLogAtMs = 0;  // audio thread only
    // The header the publisher was last given; output thread only.
    std::string m_handedHeader;
    // The publisher's count when the live started.
    std::atomic<uint64_t> m_droppedBeforeLive{0};
    // Released after the connector and before every other member, so the
    // publisher's threads have stopped before the members its callbacks
    // reach go.
    LoadedEngine<KxVelvane::IPushlink> m_publisher;
    // With a publisher; its thread ends before the publisher goes.
    std::unique_ptr<PublisherConnector> m_connector;
};
