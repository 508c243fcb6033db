#include "cavcpressimpl.h"

#include "kxcsautolocker.h"
#include "logger.h"
#include "pubfunc.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <new>

namespace {

uint32_t performanceClockMs()
{
    return static_cast<uint32_t>(pubfunc::getQPCTimeMS());
}

} // namespace

CAvcpressImpl::CAvcpressImpl() : CAvcpressImpl(avcpress_tuning::kX264LibraryFile, performanceClockMs)
{
}

CAvcpressImpl::CAvcpressImpl(std::string x264LibraryFile, ClockMs clockMs)
    : m_x264LibraryFile(std::move(x264LibraryFile)), m_clockMs(std::move(clockMs))
{
}

CAvcpressImpl::~CAvcpressImpl()
{
    // The caller has stopped the frames; no lock is taken here.
    disconnect_all();
    m_module.reset();
    m_retired.clear();
}

bool CAvcpressImpl::init(const KxVelvane::EncoderParam& param)
{
    KxCSAutoLocker lock(&m_lock);
    m_paramFlag = param.flag;
    if (m_module) {
        logWarning("CAvcpressImpl::init already initialised, the running encoder keeps its settings");
        return m_module->isOpen();
    }
    logInfo("CAvcpressImpl::init width=%d height=%d fps=%d bitrateKbps=%d", param.width, param.height, param.fps,
            param.bitrateKbps);
    std::shared_ptr<AvcpressModule> module;
    try {
        module = std::make_shared<AvcpressModule>(m_x264LibraryFile);
    } catch (const std::bad_alloc&) {
        logError("CAvcpressImpl::init out of memory");
        return false;
    }
    if (!module->isUsable()) {
        logError("CAvcpressImpl::init the x264 library cannot be used; video will not be encoded");
        return false;
    }
    module->setParam(param);
    m_module = std::move(module);
    // Opened now rather than at the first frame, so that a refusal is
    // reported here.
    setVideoSize(param.width, param.height);
    return applyPendingSize();
}

void CAvcpressImpl::uninit()
{
    {
        KxCSAutoLocker lock(&m_lock);
        clearKeyFrameRequest();
        m_sizePending = false;
        if (!m_module)
            return;
        logInfo("CAvcpressImpl::uninit");
        // From here on frames are dropped. A frame being emitted keeps its
        // module until the emission returns; the encoder is closed with the
        // module's last owner, after its delayed frames went out.
        m_retired.push_back(std::move(m_module));
    }
    // A frame in flight finishes first (and may empty the module itself).
    if (!m_frameTurn.takeWithin(std::chrono::milliseconds(avcpress_tuning::kFlushLimitMs))) {
        logWarning("CAvcpressImpl::uninit a frame's receivers still hold it; its thread sends the delayed frames");
        return;
    }
    const FrameTurn::Held turn(m_frameTurn, std::adopt_lock);
    emitRetiredFrames();
}

void CAvcpressImpl::release()
{
    delete this;
}

bool CAvcpressImpl::encodeFrame(unsigned char* bgra, unsigned int bytesPerLine, KxVelvane::KXSize size,
                                unsigned long timestampMs)
{
    const FrameTurn::Held turn(m_frameTurn);
    const bool taken = encodeAndEmit(bgra, bytesPerLine, size, timestampMs);
    // An encoder stopped meanwhile whose stop could not wait for this frame.
    emitRetiredFrames();
    return taken;
}

bool CAvcpressImpl::encodeAndEmit(unsigned char* bgra, unsigned int bytesPerLine, KxVelvane::KXSize size,
                                  unsigned long timestampMs)
{
    std::shared_ptr<AvcpressModule> emitting;
    EncodedFrameInfo frame;
    AvcpressModule::EncodeStatus status = AvcpressModule::EncodeStatus::Dropped;
    {
        KxCSAutoLocker lock(&m_lock);
        if (!m_module)
            return false;
        applyPendingSize();
        runKeyFrameCountdown();
        status = m_module->encodeFrame(bgra, bytesPerLine, size, timestampMs, frame);
        if (status == AvcpressModule::EncodeStatus::Encoded)
            emitting = m_module;
    }
    if (emitting)
        emitFrame(frame);
    return status != AvcpressModule::EncodeStatus::Dropped;
}

void CAvcpressImpl::emitFrame(const EncodedFrameInfo& frame)
{
    sigEncodedFrame.emit(*frame.avcHeader, frame.data, frame.len, frame.pts, frame.dts, frame.keyFrame,
                         frame.priority);
}

void CAvcpressImpl::emitRetiredFrames()
{
    for (;;) {
        std::shared_ptr<AvcpressModule> retired;
        {
            KxCSAutoLocker lock(&m_lock);
            if (m_retired.empty())
                return;
            retired = std::move(m_retired.front());
            m_retired.erase(m_retired.begin());
        }
        // Nothing else reaches a retired module: it is used without the lock.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(avcpress_tuning::kFlushLimitMs);
        unsigned sent = 0;
        while (retired->hasDelayedFrames() && std::chrono::steady_clock::now() < deadline) {
            EncodedFrameInfo frame;
            const AvcpressModule::EncodeStatus status = retired->flushFrame(frame);
            if (status == AvcpressModule::EncodeStatus::Dropped)
                break;
            if (status == AvcpressModule::EncodeStatus::Encoded) {
                emitFrame(frame);
                ++sent;
            }
        }
        if (retired->hasDelayedFrames())
            logWarning("CAvcpressImpl::uninit delayed frames sent=%u, the rest is dropped", sent);
        else
            logInfo("CAvcpressImpl::uninit delayed frames sent=%u", sent);
    }
}

void CAvcpressImpl::setVideoSize(int width, int height)
{
    KxCSAutoLocker lock(&m_lock);
    m_pendingWidth = width;
    m_pendingHeight = height;
    m_sizePending = true;
}

bool CAvcpressImpl::resetEncoderParam(int fps, int bitrateKbps)
{
    KxCSAutoLocker lock(&m_lock);
    if (!m_module)
        return true;
    return m_module->resetEncoderParam(fps, bitrateKbps);
}

void CAvcpressImpl::requestKeyFrame(int delayMs)
{
    KxCSAutoLocker lock(&m_lock);
    // A request may bring an armed key frame forward, never put it off.
    if (m_keyFrameArmed && m_keyFrameRemainingMs < delayMs)
        return;
    m_keyFrameArmed = true;
    // Every delay of 0 or less means the next frame.
    m_keyFrameRemainingMs = std::max(delayMs, 0);
    m_keyFrameStartMs = static_cast<int32_t>(m_clockMs());
}

std::shared_ptr<const AvcpressModule> CAvcpressImpl::module() const
{
    KxCSAutoLocker lock(&m_lock);
    return m_module;
}

bool CAvcpressImpl::applyPendingSize()
{
    if (!m_sizePending)
        return m_module->isOpen();
    m_sizePending = false;
    return m_module->onVideoSizeChanged(m_pendingWidth, m_pendingHeight);
}

void CAvcpressImpl::runKeyFrameCountdown()
{
    if (!m_keyFrameArmed)
        return;
    const uint32_t now = m_clockMs();
    const auto elapsedMs = static_cast<int32_t>(now - static_cast<uint32_t>(m_keyFrameStartMs));
    const int64_t remainingMs = static_cast<int64_t>(m_keyFrameRemainingMs) - elapsedMs;
    if (remainingMs > 0) {
        m_keyFrameRemainingMs = static_cast<int>(std::min<int64_t>(remainingMs, INT_MAX));
        m_keyFrameStartMs = static_cast<int32_t>(now);
        return;
    }
    m_module->forceKeyFrame();
    clearKeyFrameRequest();
}

void CAvcpressImpl::clearKeyFrameRequest()
{
    m_keyFrameRemainingMs = 0;
    m_keyFrameArmed = false;
    m_keyFrameStartMs = 0;
}
