#include "cavcpressimpl.h"

#include "logger.h"
#include "pubfunc.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <new>
#include <system_error>

namespace {

uint32_t performanceClockMs()
{
    return static_cast<uint32_t>(pubfunc::getQPCTimeMS());
}

} // namespace

CAvcpressImpl::CAvcpressImpl() : CAvcpressImpl(avcpress::tuning::kX264LibraryFile, performanceClockMs)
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
    m_handOff.shutdown();
    if (m_encoderThread.joinable())
        m_encoderThread.join();
}

void CAvcpressImpl::startEncoderThread()
{
    if (m_encoderThread.joinable())
        return;
    try {
        m_encoderThread = std::thread(&CAvcpressImpl::encoderThreadMain, this);
    } catch (const std::system_error& error) {
        logError("CAvcpressImpl::init cannot start the encoder thread: %s; video will not be encoded", error.what());
    }
}

void CAvcpressImpl::encoderThreadMain()
{
    ::pthread_setname_np(::pthread_self(), avcpress::tuning::kEncoderThreadName);
    while (I420Frame* frame = m_handOff.next()) {
        const FrameTurn::Held turn(m_frameTurn);
        encodeAndEmit(*frame);
        // An encoder stopped meanwhile whose stop could not wait for this frame.
        emitRetiredFrames();
    }
}

bool CAvcpressImpl::init(const KxVelvane::EncoderParam& param)
{
    auto engine = m_engine.lock();
    engine->paramFlag = param.flag;
    if (engine->module) {
        logWarning("CAvcpressImpl::init already initialised, the running encoder keeps its settings");
        return engine->module->isOpen();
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
    engine->module = std::move(module);
    m_droppedFrames.store(0, std::memory_order_relaxed);
    // Opened now rather than at the first frame, so that a refusal is
    // reported here.
    setPendingSize(*engine, param.width, param.height);
    bool opened = false;
    {
        std::lock_guard<std::mutex> encoder(m_encoderLock);
        opened = applyPendingSize(*engine);
    }
    startEncoderThread();
    // Without the thread nothing would take the frames: they are refused.
    m_handOff.setAccepting(m_encoderThread.joinable());
    return opened;
}

void CAvcpressImpl::uninit()
{
    {
        auto engine = m_engine.lock();
        clearKeyFrameRequest(*engine);
        engine->sizePending = false;
        if (!engine->module)
            return;
        logInfo("CAvcpressImpl::uninit");
    }
    // From here on frames are refused; those handed in before go through
    // first (when a receiver holds the encoder thread up, after it returns).
    m_handOff.setAccepting(false);
    m_handOff.waitIdle(std::chrono::milliseconds(avcpress::tuning::kFlushLimitMs));
    {
        auto engine = m_engine.lock();
        if (!engine->module)
            return;
        // A frame being emitted keeps its module until the emission returns;
        // the encoder is closed with the module's last owner, after its
        // delayed frames went out.
        engine->retired.push_back(std::move(engine->module));
    }
    // A frame in flight finishes first (and may empty the module itself).
    if (!m_frameTurn.takeWithin(std::chrono::milliseconds(avcpress::tuning::kFlushLimitMs))) {
        logWarning("CAvcpressImpl::uninit a frame's receivers still hold it; the encoder thread sends the "
                   "delayed frames");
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
    bool reopen = false;
    {
        const auto engine = m_engine.lock();
        if (!engine->module)
            return false;
        reopen = engine->sizePending || engine->module->reopenPending();
    }
    if (reopen)
        reopenForNextFrame();

    bool keyFrame = false;
    std::shared_ptr<AvcpressModule> module;
    int width = 0;
    int height = 0;
    {
        auto engine = m_engine.lock();
        if (!engine->module)
            return false;
        if (!engine->module->acceptFrame(bgra, bytesPerLine, size)) {
            m_droppedFrames.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        keyFrame = keyFrameDue(*engine);
        module = engine->module;
        width = module->width();
        height = module->height();
    }
    I420Frame* frame = m_handOff.acquire();
    if (!frame)
        return false;  // the encoder stops
    if (!frame->resize(width, height)) {
        logError("CAvcpressImpl::encodeFrame no memory for a %dx%d picture; the frame is dropped", width, height);
        m_droppedFrames.fetch_add(1, std::memory_order_relaxed);
        m_handOff.release(frame);
        return false;
    }
    AvcpressModule::convert(bgra, bytesPerLine, *frame);
    frame->timestampMs = timestampMs;
    frame->keyFrame = keyFrame;
    frame->module = std::move(module);
    // A stop that began while the picture was converted refuses it.
    return m_handOff.publish(frame);
}

void CAvcpressImpl::reopenForNextFrame()
{
    // The frames of the old settings go out of the old encoder first; the
    // turn keeps its output buffers while one of them is being emitted.
    if (!m_handOff.waitIdle(std::chrono::milliseconds(avcpress::tuning::kFlushLimitMs)))
        logWarning("CAvcpressImpl::encodeFrame the encoder is held up; it reopens with frames still waiting");
    const FrameTurn::Held turn(m_frameTurn);
    auto engine = m_engine.lock();
    if (!engine->module)
        return;
    std::lock_guard<std::mutex> encoder(m_encoderLock);
    if (engine->module->reopenPending())
        engine->module->reopenForFrameRate();
    applyPendingSize(*engine);
}

void CAvcpressImpl::encodeAndEmit(I420Frame& frame)
{
    // Held until the emission returns: the frame lends its output buffers.
    const std::shared_ptr<AvcpressModule> module = frame.module;
    EncodedFrameInfo out;
    AvcpressModule::EncodeStatus status = AvcpressModule::EncodeStatus::Dropped;
    if (module) {
        std::lock_guard<std::mutex> encoder(m_encoderLock);
        status = module->encodePicture(frame, out);
    }
    // x264 has copied the picture in: the frame path may fill the buffer again.
    m_handOff.release(&frame);
    if (status == AvcpressModule::EncodeStatus::Encoded)
        emitFrame(out);
    else if (status == AvcpressModule::EncodeStatus::Dropped)
        m_droppedFrames.fetch_add(1, std::memory_order_relaxed);
}

bool CAvcpressImpl::waitUntilEncoded(std::chrono::milliseconds limit)
{
    if (!m_handOff.waitIdle(limit) || !m_frameTurn.takeWithin(limit))
        return false;
    m_frameTurn.give();
    return true;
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
            auto engine = m_engine.lock();
            // One with frames still waiting goes after its last frame.
            const auto ready = std::find_if(engine->retired.begin(), engine->retired.end(), [this](const auto& module) {
                return !m_handOff.anyWaitingFor(module.get());
            });
            if (ready == engine->retired.end())
                return;
            retired = std::move(*ready);
            engine->retired.erase(ready);
        }
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(avcpress::tuning::kFlushLimitMs);
        unsigned sent = 0;
        for (;;) {
            EncodedFrameInfo frame;
            AvcpressModule::EncodeStatus status = AvcpressModule::EncodeStatus::Dropped;
            {
                std::lock_guard<std::mutex> encoder(m_encoderLock);
                if (!retired->hasDelayedFrames() || std::chrono::steady_clock::now() >= deadline)
                    break;
                status = retired->flushFrame(frame);
            }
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
    setPendingSize(*m_engine.lock(), width, height);
}

bool CAvcpressImpl::resetEncoderParam(int fps, int bitrateKbps)
{
    auto engine = m_engine.lock();
    if (!engine->module)
        return true;
    std::lock_guard<std::mutex> encoder(m_encoderLock);
    return engine->module->resetEncoderParam(fps, bitrateKbps);
}

void CAvcpressImpl::requestKeyFrame(int delayMs)
{
    auto engine = m_engine.lock();
    // A request may bring an armed key frame forward, never put it off.
    if (engine->keyFrameArmed && engine->keyFrameRemainingMs < delayMs)
        return;
    engine->keyFrameArmed = true;
    // Every delay of 0 or less means the next frame.
    engine->keyFrameRemainingMs = std::max(delayMs, 0);
    engine->keyFrameStartMs = static_cast<int32_t>(m_clockMs());
}

std::shared_ptr<const AvcpressModule> CAvcpressImpl::module() const
{
    return m_engine.lock()->module;
}

void CAvcpressImpl::setPendingSize(Engine& engine, int width, int height)
{
    engine.pendingWidth = width;
    engine.pendingHeight = height;
    engine.sizePending = true;
}

bool CAvcpressImpl::applyPendingSize(Engine& engine)
{
    if (!engine.sizePending)
        return engine.module->isOpen();
    engine.sizePending = false;
    return engine.module->onVideoSizeChanged(engine.pendingWidth, engine.pendingHeight);
}

bool CAvcpressImpl::keyFrameDue(Engine& engine) const
{
    if (!engine.keyFrameArmed)
        return false;
    const uint32_t now = m_clockMs();
    const auto elapsedMs = static_cast<int32_t>(now - static_cast<uint32_t>(engine.keyFrameStartMs));
    const int64_t remainingMs = static_cast<int64_t>(engine.keyFrameRemainingMs) - elapsedMs;
    if (remainingMs > 0) {
        engine.keyFrameRemainingMs = static_cast<int>(std::min<int64_t>(remainingMs, INT_MAX));
        engine.keyFrameStartMs = static_cast<int32_t>(now);
        return false;
    }
    clearKeyFrameRequest(engine);
    return true;
}

void CAvcpressImpl::clearKeyFrameRequest(Engine& engine)
{
    engine.keyFrameRemainingMs = 0;
    engine.keyFrameArmed = false;
    engine.keyFrameStartMs = 0;
}
