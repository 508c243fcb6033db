/*
 * Takes composed frames into the H.264 encoder and passes the encoded ones on to the publisher,
 * while the live center's signals open, retune and close the encoder. A frame enters through
 * encodeFrame and comes back through onEncodedFrame, which sends it only once its stream header is
 * on the current connection. Two atomic counters follow the frames through a live and are logged
 * when it stops.
 */
#include "encoderhelper.h"

#include "applivedatacenter.h"
#include "avcstreamformat.h"
#include "castkit.h"
#include "logger.h"
#include "pushlinkhelper.h"
#include "uiconfigure.h"

EncoderHelper::EncoderHelper(Castkit& castkit)
    : EngineHelper(castkit, "avcpress", "createAvcpress", EngineLoad::WithDependencies)
{
}

EncoderHelper::~EncoderHelper()
{
    // Slots are cut before uninit, so closing the encoder cannot bring a late frame or live signal
    // into a helper that is being destroyed.
    disconnect_all();
    if (m_engine)
        m_engine->uninit();
    releaseEngine();
}

void EncoderHelper::loadEngine(const std::wstring& folder)
{
    if (!loadOnce(folder))
        return;
    if (m_engine)
        m_engine->sigEncodedFrame.connect(this, &EncoderHelper::onEncodedFrame);
    AppLiveDataCenter* center = m_castkit.dataCenter();
    // The slots are connected even when the engine did not load, so each of them checks for the
    // engine itself.
    center->sigLiveStart.connect(this, &EncoderHelper::on_sigLiveStart);
    center->sigLiveStop.connect(this, &EncoderHelper::on_sigLiveStop);
    center->sigLiveStopByError.connect(this, &EncoderHelper::on_sigLiveStop);
    center->sigSettingsChanged.connect(this, &EncoderHelper::onSettingsChanged);
}

void EncoderHelper::requestKeyFrame(int delayMs)
{
    if (m_engine)
        m_engine->requestKeyFrame(delayMs);
}

void EncoderHelper::encodeFrame(unsigned char* bgra, unsigned int bytesPerLine, KxVelvane::KXSize size,
                                unsigned long timestampMs)
{
    if (m_engine)
        m_engine->encodeFrame(bgra, bytesPerLine, size, timestampMs);
}

void EncoderHelper::onEncodedFrame(const std::string& header, unsigned char* data, unsigned int length,
                                   unsigned int pts, unsigned int dts, bool keyFrame, int priority)
{
    m_framesEncoded.fetch_add(1, std::memory_order_relaxed);
    PushlinkHelper* publisher = m_castkit.pushlinkHelper();
    if (!publisher)
        return;
    // An unchanged header is handed over again when the publisher is not configured, as after a
    // reconnect, because a new connection has not seen it.
    if (header != m_lastHeader || !publisher->isConfigured()) {
        // The frame's own header says what the stream is: the settings may
        // already hold the values of the next encoder.
        UIConfigure* settings = m_castkit.settings();
        AvcStreamFormat format;
        // An unreadable header falls back to the settings, with an fps of 0 that makes the next
        // step take the settings' rate too: 1280x720 at 30 gives {1280, 720, 0} and then fps = 30.
        if (!AvcStreamFormat::read(header, format)) {
            const UIConfigure::VideoSize size = settings->getVideoSize();
            format = {size.width, size.height, 0};
        }
        const int fps = format.fps > 0 ? format.fps : settings->getVideoFps();
        // A frame whose header is not on the connection is not sent: it
        // could not be decoded under another one.
        if (!publisher->setAVConfigInfo(header, fps, settings->getVideoBitrate(), format.width, format.height))
            return;
        // Remembered only once the publisher has accepted it, so a refused header is offered again
        // with the next frame.
        m_lastHeader = header;
    }
    if (publisher->sendVideoFrame(data, length, pts, dts, keyFrame, priority))
        m_framesSent.fetch_add(1, std::memory_order_relaxed);
}

void EncoderHelper::on_sigLiveStart()
{
    logInfo("EncoderHelper::on_sigLiveStart");
    m_framesEncoded = 0;
    m_framesSent = 0;
    if (!m_engine)
        return;
    UIConfigure* settings = m_castkit.settings();
    const UIConfigure::VideoSize size = settings->getVideoSize();
    KxVelvane::EncoderParam param;
    param.width = size.width;
    param.height = size.height;
    param.fps = settings->getVideoFps();
    param.bitrateKbps = settings->getVideoBitrate();
    param.flag = false;
    if (!m_engine->init(param))
        logError("EncoderHelper::on_sigLiveStart the encoder did not open, width = %d height = %d fps = %d",
                 param.width, param.height, param.fps);
}

void EncoderHelper::on_sigLiveStop()
{
    // exchange reads and clears in one step, so a second stop without a live between logs zeros
    // instead of the old counts.
    logInfo("EncoderHelper::on_sigLiveStop encoded frames = %u sent = %u", m_framesEncoded.exchange(0),
            m_framesSent.exchange(0));
    if (m_engine)
        m_engine->uninit();
}

void EncoderHelper::onSettingsChanged()
{
    if (!m_engine)
        return;
    UIConfigure* settings = m_castkit.settings();
    const UIConfigure::VideoSize size = settings->getVideoSize();
    m_engine->setVideoSize(size.width, size.height);
    m_engine->resetEncoderParam(settings->getVideoFps(), settings->getVideoBitrate());
}
