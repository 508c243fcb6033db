/*
 * Connects the publisher when a live starts, sends video and audio through it, and rebuilds a lost
 * link until the tries run out. Publisher callbacks and the connector's thread only post events;
 * event() handles them on this object's own thread, where the timers and the retry state are used.
 * A loss leads through a delay and a request for a new address to retryConnect, and ends in a
 * connection that holds or in giveUp. Session numbers and connect ids sort out notices that come
 * too late.
 */
#include "pushlinkhelper.h"
#include "crossthreadevent.h"

#include "applivedatacenter.h"
#include "castkittuning.h"
#include "logger.h"
#include "logredaction.h"
#include "pubfunc.h"
#include "uiconfigure.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// Registered when the library loads, in this order.
const QEvent::Type kLinkBrokenEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kReqKeyFrameEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kDropFramesEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kSocketBlockEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kRecordStatusEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kBitRateEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kSocketBlockStatusEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
// The connector's thread: a connect has ended.
const QEvent::Type kConnectFinishedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// One posted notice with up to two numbers.
class PublisherEvent : public QEvent {
public:
    PublisherEvent(QEvent::Type type, int first = 0, int second = 0) : QEvent(type), value(first), value2(second) {}
    int value;
    int value2;
};

// Carries the id that start() gave, so onConnectFinished can tell the awaited result from that of
// a connect called off earlier.
class ConnectFinishedEvent : public QEvent {
public:
    ConnectFinishedEvent(uint64_t connectId, bool made) : QEvent(kConnectFinishedEvent), id(connectId), connected(made)
    {
    }
    uint64_t id;
    bool connected;
};

} // namespace

PushlinkHelper::PushlinkHelper(AppLiveDataCenter* dataCenter, UIConfigure* settings, QObject* parent)
    : QObject(parent), m_dataCenter(dataCenter), m_settings(settings)
{
    setRetryTimers(makeRetryTimer(this, RetryTimerRole::RetryDelay), makeRetryTimer(this, RetryTimerRole::AddressWait),
                   makeRetryTimer(this, RetryTimerRole::LinkHeld));
}

// Takes ownership of the three timers and wires each to its step: the delay after a loss, the wait
// for a new address, and the time a connection must hold. All three must be non-null, since their
// callbacks are set at once. A second call replaces and destroys the earlier timers.
void PushlinkHelper::setRetryTimers(std::unique_ptr<RetryTimer> retryDelay, std::unique_ptr<RetryTimer> addressWait,
                                    std::unique_ptr<RetryTimer> linkHeld)
{
    m_retryTimer = std::move(retryDelay);
    m_retryTimer->setTimeout([this] { on_retryDelayTimeout(); });
    m_requestTimer = std::move(addressWait);
    m_requestTimer->setTimeout([this] { on_reqCode_Timeout(); });
    m_heldTimer = std::move(linkHeld);
    m_heldTimer->setTimeout([this] { on_connectionHeld(); });
}

PushlinkHelper::~PushlinkHelper()
{
    logInfo("PushlinkHelper::~PushlinkHelper");
    // A connect still running ends now, while the publisher exists.
    m_connecting.reset();
    // Joins the connector's thread. It uses the publisher by reference and calls back into this
    // object, so it has to end before either goes away.
    m_connector.reset();
    // No publisher callback may run into a half-destroyed helper.
    disconnect_all();
    // The data center holds a plain pointer to this helper, which would dangle otherwise.
    if (m_dataCenter)
        m_dataCenter->setPushlinkHelper(nullptr);
    // m_publisher releases the publisher, then unloads its library.
}

void PushlinkHelper::loadPublisher()
{
    loadPublisherFrom(engineLibraryPath(pubfunc::getAppExePath(1), "pushlink"));
}

void PushlinkHelper::loadPublisherFrom(const std::wstring& libraryPath)
{
    // A second call does nothing, even after a failed load, so no signal is connected twice.
    if (m_publisher.tried())
        return;
    if (m_publisher.load(libraryPath, "createPushlink", EngineLoad::Plain)) {
        m_publisher->init();
        m_publisher->sigLinkBroken.connect(this, &PushlinkHelper::on_sigLinkBroken);
        m_publisher->sigRecordStatus.connect(this, &PushlinkHelper::onRecordStatus);
        m_publisher->sigRequestKeyFrame.connect(this, &PushlinkHelper::onRequestKeyFrame);
        m_publisher->sigDropFrames.connect(this, &PushlinkHelper::onDropFrames);
        m_publisher->sigSocketBlockCalc.connect(this, &PushlinkHelper::onSocketBlockCacl);
        m_publisher->sigBitrate.connect(this, &PushlinkHelper::onBitrate);
        m_publisher->sigSocketBlockStatus.connect(this, &PushlinkHelper::onSocketBlockStatus);
        // The callback runs on the connector's thread, so it touches only the locked flag and
        // leaves the rest to the event.
        m_connector = std::make_unique<PublisherConnector>(*m_publisher.get(), [this](uint64_t id, bool connected) {
            // A header handed to the connection this one replaced does not
            // count for it.
            if (connected)
                clearConfigured();
            crossthreadevent::post(this, new ConnectFinishedEvent(id, connected));
        });
    }
    // Done without a publisher too: a live that starts then gets its failure through connectSvr,
    // which reports false at once.
    if (m_dataCenter) {
        m_dataCenter->setPushlinkHelper(this);
        m_dataCenter->sigLiveStart.connect(this, &PushlinkHelper::on_sigLiveStart);
        m_dataCenter->sigLiveStop.connect(this, &PushlinkHelper::on_sigLiveStop);
    }
}

// Starts a connect and returns without waiting for it. `done` runs later from onConnectFinished,
// or right here with false when there is no publisher; if the connect is called off or replaced,
// `done` is dropped without being called.
void PushlinkHelper::connectSvr(const std::string& url, const std::string& code, ConnectDone done)
{
    clearConfigured();
    if (!m_publisher) {
        logError("PushlinkHelper::connectSvr Load pushlnk.dll first.");
        if (done)
            done(false);
        return;
    }
    // The address came: the wait for one ends whatever the connect gives,
    // and cannot start another connect meanwhile.
    m_requestTimer->stop();
    // Log lines use this redacted copy; the connector gets the real address and code.
    std::string shownUrl = redactUrl(url);
    maskSecret(shownUrl, code);
    m_lossWhileConnecting = false;
    // start() cancels the connect before this one, and the assignment drops that one's callback
    // along with its id.
    m_connecting = PendingConnect{m_connector->start(url, code), std::move(shownUrl), std::move(done)};
}

void PushlinkHelper::onConnectFinished(uint64_t id, bool connected)
{
    // With connect 4 replaced by connect 5, the event for 4 finds id 5 here and is only logged.
    // After a cancel there is no pending connect at all, with the same effect.
    if (!m_connecting || m_connecting->id != id) {
        logInfo("PushlinkHelper::onConnectFinished a connect that was called off has ended, result = %d",
                connected ? 1 : 0);
        return;
    }
    // Moved out and cleared before the callback runs: the callback can reach cancelRetry through
    // giveUp, which would otherwise call off a connect that has already ended.
    PendingConnect finished = std::move(*m_connecting);
    m_connecting.reset();
    // A loss counts only if the connect succeeded; a failed one is already dealt with by the
    // callback.
    const bool lostMeanwhile = connected && m_lossWhileConnecting;
    m_lossWhileConnecting = false;
    // Connected: the reconnection is over; the tries start again once the
    // connection has held. Either way the address came.
    if (connected) {
        m_reconnecting = false;
        m_retryTimer->stop();
        // The mark that on_connectionHeld compares with: if the count is 500 here and still 500
        // when the timer fires, nothing has gone out on this connection.
        m_linkPacketsAtConnect = m_linkPackets.load();
        m_heldTimer->start(castkit::tuning::kConnectionHeldMs);
    }
    m_requestTimer->stop();
    logInfo("PushlinkHelper::connectSvr url = %s result = %d", finished.shownUrl.c_str(), connected ? 1 : 0);
    // Viewers can decode from the first frame of the new connection.
    if (connected)
        sigRequestKeyFrame.emit(0);
    if (finished.done)
        finished.done(connected);
    // The loss noted during the connect may have been that of the link before, so it is acted on
    // only if the publisher is not ready now. The callback ran first and may have ended the live
    // or closed the link.
    if (lostMeanwhile && liveRunning() && m_publisher && !m_publisher->isReady())
        onLinkLost();
}

// The pending entry is removed before the cancel, so a result that still arrives matches nothing
// and is ignored.
void PushlinkHelper::cancelConnect()
{
    if (!m_connecting)
        return;
    logInfo("PushlinkHelper::cancelConnect the connect to %s is called off", m_connecting->shownUrl.c_str());
    m_connecting.reset();
    m_connector->cancel();
}

// Closes a link whose connect succeeded only after the live was over, and stops its hold timer;
// after a failed connect there is nothing to undo.
void PushlinkHelper::dropLeftOverLink(bool connected)
{
    logInfo("PushlinkHelper::dropLeftOverLink the live ended while it connected, result = %d", connected ? 1 : 0);
    if (connected && m_publisher) {
        m_heldTimer->stop();
        m_publisher->disconnect();
        clearConfigured();
    }
}

// The connect that opens a live, with the stored address. A failure here gives up at once; only a
// link lost later goes through the delayed tries of retryConnect.
void PushlinkHelper::reconnect()
{
    const std::string url = m_dataCenter ? m_dataCenter->getPushUrl() : std::string();
    const std::string code = m_dataCenter ? m_dataCenter->getPushCode() : std::string();
    connectSvr(url, code, [this](bool connected) {
        if (!liveRunning())
            dropLeftOverLink(connected);
        else if (!connected)
            giveUp();
    });
}

// Takes a new address only during a reconnection, that is from onLinkLost until a connect succeeds
// or cancelRetry runs. At other times the address is not even stored, so a working link is not
// disturbed.
void PushlinkHelper::setPublishInfo(const std::string& url, const std::string& code)
{
    if (!m_reconnecting) {
        logInfo("PushlinkHelper::setPublishInfo no reconnection waits for an address: the link stays as it is");
        return;
    }
    // Stored first, so that a later try that gets no new address in time uses this one.
    if (m_dataCenter) {
        m_dataCenter->setPushUrl(url);
        m_dataCenter->setPushCode(code);
    }
    if (m_connecting) {
        logInfo("PushlinkHelper::setPublishInfo a connect runs: the address is kept for the next try");
        return;
    }
    retryConnect(url, code);
}

// One try of a reconnection. A failure starts the delay again instead of giving up; the limit is
// checked when that delay runs out, in on_retryDelayTimeout.
void PushlinkHelper::retryConnect(const std::string& url, const std::string& code)
{
    connectSvr(url, code, [this](bool connected) {
        if (!liveRunning()) {
            dropLeftOverLink(connected);
            return;
        }
        if (connected)
            return;
        logWarning("PushlinkHelper::retryConnect the connect failed: try %d of %d", m_retryCount,
                   castkit::tuning::kMaxReconnectAttempts);
        scheduleRetry();
    });
}

void PushlinkHelper::scheduleRetry()
{
    m_retryTimer->start(castkit::tuning::kLinkRetryDelayMs);
}

void PushlinkHelper::giveUp()
{
    logError("PushlinkHelper::giveUp result = %d", kGiveUpResult);
    // Stops the timers and any running connect first, so nothing begins a new try after the live
    // has been ended.
    cancelRetry();
    // A stop by error leaves the publisher alone: close the recording here
    // so the file is finalised.
    if (m_publisher)
        m_publisher->stopRecord();
    if (!m_dataCenter)
        return;
    // The code and the text are set before the live state changes, so whoever reacts to the change
    // can read them.
    m_dataCenter->setResultCode(kGiveUpResult);
    m_dataCenter->setErrorText(std::to_string(kGiveUpResult));
    m_dataCenter->setLiveState(false, true);
}

// Closes the link and the recording together, and clears the flag so that the next connection is
// given the stream header again.
void PushlinkHelper::disConnectSvr()
{
    logInfo("PushlinkHelper::disConnectSvr");
    if (m_publisher)
        m_publisher->disconnect();
    else
        logError("PushlinkHelper::disConnectSvr Load pushlnk.dll first.");
    logInfo("PushlinkHelper::stopRecord");
    if (m_publisher)
        m_publisher->stopRecord();
    clearConfigured();
}

void PushlinkHelper::clearConfigured()
{
    *m_configured.lock() = false;
}

bool PushlinkHelper::isConfigured()
{
    // Never waits for a connect that clears the flag now: the header is
    // not on that connection yet.
    const auto configured = m_configured.tryLock();
    return configured && *configured;
}

// Returns true only when the header is on a ready link; the caller drops the frame otherwise. With
// the link down, a new header still goes to the publisher but the result is false, while one
// already handed over is not passed again.
bool PushlinkHelper::setAVConfigInfo(const std::string& avcHeader, int fps, int bitrateKbps, int width, int height)
{
    if (!m_publisher) {
        logError("PushlinkHelper::setAVConfigInfo Load pushlnk.dll first.");
        return false;
    }
    // While a connect clears the flag, the output thread does not wait for
    // it: the flag stays clear and the next frame offers the header again.
    // The publisher gets a new header at once all the same: the recording
    // takes it, and a new connection starts with the latest.
    auto configured = m_configured.tryLock();
    // The lock stays held through the handover, so a connect that clears the flag meanwhile waits
    // and clears it afterwards; the new connection then does not inherit a true flag.
    const bool onLink = configured && m_publisher->isReady();
    if (onLink || avcHeader != m_handedHeader) {
        m_publisher->setAVConfigInfo(avcHeader, fps, bitrateKbps, width, height);
        m_handedHeader = avcHeader;
    }
    if (onLink)
        *configured = true;
    return onLink;
}

bool PushlinkHelper::sendVideoFrame(unsigned char* data, unsigned int length, unsigned int pts, unsigned int dts,
                                    bool keyFrame, int priority)
{
    if (!m_publisher) {
        logError("PushlinkHelper::sendVideoFrame Load pushlnk.dll first.");
        return false;
    }
    const bool sent = m_publisher->sendVideoFrame(data, length, pts, dts, keyFrame, priority, 0);
    // Only packets the publisher accepted are counted, audio and video alike, because
    // on_connectionHeld takes a growing count as proof that media goes out.
    if (sent)
        m_linkPackets.fetch_add(1, std::memory_order_relaxed);
    return sent;
}

bool PushlinkHelper::sendAudioFrame(const std::string& aacHeader, const char* data, unsigned int length,
                                    unsigned int pts)
{
    if (!m_publisher) {
        logError("PushlinkHelper::sendAudioFrame Load pushlink.dll first.");
        return false;
    }
    if (m_publisher->isReady()) {
        const uint64_t nowMs = pubfunc::getQPCTimeMS();
        // 0 means nothing has been logged yet. After a line at 100000 ms, the next one comes with
        // the first packet at 130000 ms or later.
        if (m_audioLogAtMs == 0 || nowMs - m_audioLogAtMs >= uint64_t(castkit::tuning::kAudioLogIntervalMs)) {
            m_audioLogAtMs = nowMs;
            logInfo("PushlinkHelper::sendAudioFrame sendAudioFrame pts = %d", static_cast<int>(pts));
        }
    }
    const bool sent = m_publisher->sendAudioFrame(aacHeader, data, length, pts);
    if (sent)
        m_linkPackets.fetch_add(1, std::memory_order_relaxed);
    return sent;
}

void PushlinkHelper::setAudioConfigInfo(const std::string& aacHeader)
{
    if (m_publisher)
        m_publisher->setAudioConfigInfo(aacHeader);
}

void PushlinkHelper::startRecord()
{
    logInfo("PushlinkHelper::startRecord");
    // The folder comes from the settings, so without them no recording is started.
    if (m_publisher && m_settings)
        m_publisher->startRecord(m_settings->getRecordSaveFolder());
}

void PushlinkHelper::stopRecord()
{
    logInfo("PushlinkHelper::stopRecord");
    if (m_publisher)
        m_publisher->stopRecord();
}

void PushlinkHelper::on_sigLiveStart()
{
    // The publisher's drop counter is not reset here; its present value becomes the base that
    // droppedVideoFrames subtracts.
    if (m_publisher)
        m_droppedBeforeLive = m_publisher->droppedVideoFrames();
    // A new number makes loss notices still queued from an earlier live stale.
    ++m_liveSession;
    // Has to come before reconnect(), since it would call off the connect that reconnect() starts.
    cancelRetry();
    reconnect();
}

void PushlinkHelper::on_sigLiveStop()
{
    // Raised before the link is closed: a loss posted under session 3 is handled when the number
    // is already 4, and event() ignores it.
    ++m_liveSession;
    cancelRetry();
    disConnectSvr();
}

// Brings the reconnection to rest: no connect pending, no timer running, and setPublishInfo
// refusing addresses until the next loss.
void PushlinkHelper::cancelRetry()
{
    cancelConnect();
    m_reconnecting = false;
    m_lossWhileConnecting = false;
    m_retryTimer->stop();
    m_requestTimer->stop();
    m_heldTimer->stop();
}

// False without a data center too, so code behind this check can use m_dataCenter directly.
bool PushlinkHelper::liveRunning() const
{
    return m_dataCenter && m_dataCenter->isLive();
}

void PushlinkHelper::on_sigLinkBroken()
{
    logError("PushlinkHelper::on_sigLinkBroken");
    // The session number is read when the loss happens and travels with the event, so event() can
    // compare it with the number current on delivery.
    crossthreadevent::post(this, new PublisherEvent(kLinkBrokenEvent, m_liveSession.load()));
}

void PushlinkHelper::onRecordStatus(int status)
{
    logInfo("PushlinkHelper::onRecordStatus status =  %d.", status);
    crossthreadevent::post(this, new PublisherEvent(kRecordStatusEvent, status));
}

void PushlinkHelper::onRequestKeyFrame(int delayMs)
{
    logInfo("PushlinkHelper::onRequestKeyFrame delay time is %d.", delayMs);
    crossthreadevent::post(this, new PublisherEvent(kReqKeyFrameEvent, delayMs));
}

void PushlinkHelper::onDropFrames(unsigned int dropped, unsigned int total)
{
    logInfo("PushlinkHelper::onDropFrames dropFrames=%d; totalFrames=%d ", static_cast<int>(dropped),
            static_cast<int>(total));
    crossthreadevent::post(this, new PublisherEvent(kDropFramesEvent, static_cast<int>(dropped),
                                                         static_cast<int>(total)));
}

void PushlinkHelper::onSocketBlockCacl(unsigned int totalCount, unsigned int totalTime)
{
    logInfo("PushlinkHelper::onSocketBlockCacl totalNums=%d; totalTimes=%d ", static_cast<int>(totalCount),
            static_cast<int>(totalTime));
    crossthreadevent::post(this, new PublisherEvent(kSocketBlockEvent, static_cast<int>(totalCount),
                                                         static_cast<int>(totalTime)));
}

void PushlinkHelper::onBitrate(unsigned int kbps)
{
    crossthreadevent::post(this, new PublisherEvent(kBitRateEvent, static_cast<int>(kbps)));
}

void PushlinkHelper::onSocketBlockStatus(int blocked)
{
    crossthreadevent::post(this, new PublisherEvent(kSocketBlockStatusEvent, blocked));
}

bool PushlinkHelper::event(QEvent* e)
{
    crossthreadevent::received(e);
    const QEvent::Type type = e->type();
    if (type == kConnectFinishedEvent) {
        const auto* finished = static_cast<ConnectFinishedEvent*>(e);
        onConnectFinished(finished->id, finished->connected);
        return true;
    }
    if (type == kLinkBrokenEvent) {
        // The number catches a notice from an earlier live; liveRunning() also covers a live that
        // has ended without the number changing.
        if (static_cast<PublisherEvent*>(e)->value != m_liveSession.load() || !liveRunning()) {
            logInfo("PushlinkHelper::event Rtmp is broken, but that live has ended.");
            return true;
        }
        // The connection being made may have broken before its result came
        // back: the result decides.
        if (m_connecting) {
            logInfo("PushlinkHelper::event Rtmp is broken while a connect runs: its result decides.");
            m_lossWhileConnecting = true;
            return true;
        }
        onLinkLost();
        return true;
    }
    // From here on the notices are emitted again as this object's own signals, so their slots run
    // on its thread and not inside a publisher callback.
    if (type == kReqKeyFrameEvent) {
        logInfo("PushlinkHelper::event Req key frame.");
        sigRequestKeyFrame.emit(static_cast<PublisherEvent*>(e)->value);
    } else if (type == kDropFramesEvent) {
        logInfo("PushlinkHelper::event Drop Frames Event");
    } else if (type == kRecordStatusEvent) {
        sigLocalRecordResult.emit(static_cast<PublisherEvent*>(e)->value);
    } else if (type == kBitRateEvent) {
        sigUploadBitrate.emit(static_cast<PublisherEvent*>(e)->value);
    } else if (type == kSocketBlockStatusEvent) {
        sigNetworkTooSlow.emit(static_cast<PublisherEvent*>(e)->value);
    }
    return QObject::event(e);
}

// Reached from a loss event, or from onConnectFinished when the new link broke before its result
// was handled. Only the link is closed; the recording is not stopped.
void PushlinkHelper::onLinkLost()
{
    logInfo("PushlinkHelper::event Rtmp is broken, stop live now.");
    // It did not hold: the tries go on counting.
    m_heldTimer->stop();
    if (m_publisher)
        m_publisher->disconnect();
    // From now on setPublishInfo accepts an address, even one that comes before the delay is over.
    m_reconnecting = true;
    scheduleRetry();
}

void PushlinkHelper::on_connectionHeld()
{
    // Lost meanwhile: its notice is on its way.
    if (!liveRunning() || !m_publisher || !m_publisher->isReady())
        return;
    // Up, but nothing went out on it yet: it has not held yet.
    if (m_linkPackets.load() == m_linkPacketsAtConnect) {
        m_heldTimer->start(castkit::tuning::kConnectionHeldMs);
        return;
    }
    if (m_retryCount != 0)
        logInfo("PushlinkHelper::on_connectionHeld the connection carried media for %d ms: the tries start again",
                castkit::tuning::kConnectionHeldMs);
    // Reached only with the link ready and packets sent since the connect, so a link that is
    // merely accepted does not win back any tries.
    m_retryCount = 0;
}

void PushlinkHelper::on_retryDelayTimeout()
{
    logInfo("PushlinkHelper::on_retryDelayTimeout m_retryConnTimes = %d", m_retryCount);
    if (!liveRunning())
        return;
    // Counting from 0, the first three delays each ask for an address and raise the count to 1, 2
    // and 3; if no connection holds, the fourth delay finds 3 and gives up.
    if (m_retryCount >= castkit::tuning::kMaxReconnectAttempts) {
        giveUp();
        return;
    }
    // Counted when the address is asked for, not when a connect fails, so a link that connects and
    // soon drops uses up a try as well.
    ++m_retryCount;
    // Before the request: an application that answers at once stops it.
    m_requestTimer->start(castkit::tuning::kNewAddressTimeoutMs);
    sigRequestNewPublishCode.emit();
}

// No new address came in time, so the stored one is tried; this is the same try, and the count is
// not raised again.
void PushlinkHelper::on_reqCode_Timeout()
{
    logInfo("PushlinkHelper::on_reqCode_Timeout");
    if (!liveRunning())
        return;
    retryConnect(m_dataCenter->getPushUrl(), m_dataCenter->getPushCode());
}

// Drops of the current live only: with 120 at its start and 150 now, the result is 30. Without a
// publisher it is 0.
uint64_t PushlinkHelper::droppedVideoFrames() const
{
    return m_publisher ? m_publisher->droppedVideoFrames() - m_droppedBeforeLive.load() : 0;
}
