#include "desktopcapture.h"

#include "capturepacer.h"
#include "crossthreadevent.h"
#include "fpspritfloghelper.h"
#include "logger.h"
#include "pubfunc.h"
#include "screengrabtuning.h"
#include "x11cursor.h"
#include "x11screen.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace {

const QEvent::Type kFollowWindowGoneEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class FollowWindowGoneEvent : public QEvent {
public:
    explicit FollowWindowGoneEvent(WId gone) : QEvent(kFollowWindowGoneEvent), window(gone) {}
    const WId window;
};

const std::wstring& captureFpsTag()
{
    // Made once: a temporary per frame would allocate.
    static const std::wstring tag(screengrab::tuning::kCaptureFpsTag);
    return tag;
}

// The first buffer that the send thread is done with, or -1.
int firstFreeBuffer(const std::array<FrameBuffer, 2>& buffers)
{
    for (size_t i = 0; i < buffers.size(); ++i) {
        if (!buffers[i].filled.load(std::memory_order_acquire))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// What the capture thread owns for one capture: its own X connection, the
// pointer, and the frames' copy order.
class DesktopCapture::CaptureRun final : public CaptureCycle {
public:
    CaptureRun(DesktopCapture& owner, WId followWindow)
        : m_owner(owner), m_followWindow(static_cast<Window>(followWindow))
    {
        if (m_screen.isUsable())
            m_cursor = std::make_unique<X11Cursor>(m_screen.display());
    }

    bool isUsable() const { return m_cursor != nullptr; }

    void handOnPrevious() override
    {
        FpsPritfLogHelper::_updatePublishFPS(captureFpsTag());
        m_owner.m_wakeEvent.set();
    }

    void copyFrame() override;

private:
    void reportWindowGone();

    DesktopCapture& m_owner;
    X11Screen m_screen;
    std::unique_ptr<X11Cursor> m_cursor;
    const Window m_followWindow;
    bool m_windowGoneReported = false;
    uint64_t m_sequence = 0;
};

void DesktopCapture::CaptureRun::copyFrame()
{
    const int index = firstFreeBuffer(m_owner.m_buffers);
    if (index < 0)
        return; // both wait for the send thread
    FrameBuffer& buffer = m_owner.m_buffers[static_cast<size_t>(index)];

    const QRect rect = m_owner.captureRect();
    if (rect.isEmpty())
        return;
    const uint64_t stampMs = pubfunc::getQPCTimeMS();
    QPoint origin = rect.topLeft();
    if (m_followWindow != 0) {
        // Where the window is now; what is left or above the screen is not
        // shown, as the region box does.
        const std::optional<QRect> where = m_screen.windows().rootRect(m_followWindow);
        if (!where) {
            reportWindowGone();
            return;
        }
        origin = QPoint(std::max(0, where->x()), std::max(0, where->y()));
    }
    if (!buffer.resize(rect.width(), rect.height()) || !m_screen.grab(index, buffer, origin))
        return;
    m_cursor->drawInto(buffer, origin);
    buffer.timestampMs = stampMs;
    buffer.sequence = ++m_sequence;
    buffer.filled.store(true, std::memory_order_release);
}

void DesktopCapture::CaptureRun::reportWindowGone()
{
    if (m_windowGoneReported)
        return;
    m_windowGoneReported = true;
    logWarning("DesktopCapture::innerCaptureThread the followed window 0x%lx is gone", m_followWindow);
    crossthreadevent::post(&m_owner, new FollowWindowGoneEvent(static_cast<WId>(m_followWindow)));
}

bool DesktopCapture::event(QEvent* e)
{
    crossthreadevent::received(e);
    if (e->type() != kFollowWindowGoneEvent)
        return QObject::event(e);
    Q_EMIT sigFollowWindowGone(static_cast<FollowWindowGoneEvent*>(e)->window);
    return true;
}

DesktopCapture::DesktopCapture(FrameSignal& frameSignal, QObject* parent, ClockFactory clocks)
    : QObject(parent), m_sender(frameSignal), m_clocks(std::move(clocks))
{
    if (!m_clocks)
        m_clocks = [] { return std::make_unique<MonotonicCaptureClock>(); };
}

DesktopCapture::~DesktopCapture()
{
    disconnect_all();
    stopCapture();
    freeBuffers();
}

void DesktopCapture::setCaptureRect(QRect rect)
{
    if (rect.isValid())
        rect.setSize(QSize(rect.width() & ~1, rect.height() & ~1));
    std::lock_guard<std::mutex> guard(m_rectLock);
    m_captureRect = rect;
}

QRect DesktopCapture::captureRect() const
{
    std::lock_guard<std::mutex> guard(m_rectLock);
    return m_captureRect;
}

void DesktopCapture::setFollowWindow(WId window)
{
    m_followWindow = window;
}

void DesktopCapture::setVideoFps(int fps)
{
    logInfo("DesktopCapture::setVideoFps nFps = %d", fps);
    if (fps <= 0) {
        logError("DesktopCapture::setVideoFps refused, the frame rate must be above 0; it stays %d", videoFps());
        return;
    }
    m_fps.store(fps, std::memory_order_release);
}

void DesktopCapture::startCapture()
{
    if (m_started)
        return;
    logInfo("DesktopCapture::startCapture");
    if (videoFps() <= 0) {
        logError("DesktopCapture::startCapture refused, no frame rate was set");
        return;
    }
    m_stopRequested.store(false, std::memory_order_release);
    m_started = true;
    logInfo("DesktopCapture::startCapture desktop capture use cpu copy.");
    freeBuffers();
    m_frameGate.init();
    m_clock = m_clocks();
    m_sender.restart();
    m_wakeEvent.reset();
    try {
        m_sendThread = std::thread(&DesktopCapture::innerSendThread, this);
        m_captureThread = std::thread(&DesktopCapture::innerCaptureThread, this, m_followWindow);
    } catch (const std::system_error& error) {
        logError("DesktopCapture::startCapture cannot start a thread: %s", error.what());
        stopCapture();
    }
}

void DesktopCapture::stopCapture()
{
    if (m_stopRequested.load(std::memory_order_acquire))
        return;
    const std::thread::id self = std::this_thread::get_id();
    if (self == m_sendThread.get_id() || self == m_captureThread.get_id()) {
        logError("DesktopCapture::stopCapture refused on a capture thread: it would wait for itself");
        return;
    }
    logInfo("DesktopCapture::stopCapture");
    m_stopRequested.store(true, std::memory_order_release);
    if (m_clock)
        m_clock->interrupt();
    if (m_sendThread.joinable()) {
        m_wakeEvent.set();
        m_sendThread.join();
    }
    if (m_captureThread.joinable())
        m_captureThread.join();
    freeBuffers();
    m_clock.reset();
    m_started = false;
    m_followWindow = 0;
    logInfo("DesktopCapture::stopCapture stop capture finish.");
}

void DesktopCapture::freeBuffers()
{
    for (FrameBuffer& buffer : m_buffers)
        buffer.free();
}

void DesktopCapture::innerCaptureThread(WId followWindow)
{
    {
        CaptureRun run(*this, followWindow);
        if (run.isUsable()) {
            CapturePacer pacer(*m_clock, m_fps, m_stopRequested);
            pacer.run(run);
        } else {
            logError("DesktopCapture::innerCaptureThread the screen cannot be captured; no frames follow");
        }
    }
    logInfo("DesktopCapture::innerCaptureThread leave thread");
}

void DesktopCapture::innerSendThread()
{
    logInfo("DesktopCapture::innerSendThread start thread.");
    while (!m_stopRequested.load(std::memory_order_acquire)) {
        m_wakeEvent.wait();
        if (m_stopRequested.load(std::memory_order_acquire))
            break;
        sendFilledFrames();
    }
    logInfo("DesktopCapture::innerSendThread leave thread.");
}

void DesktopCapture::sendFilledFrames()
{
    // A frame copied while these go out waits for its own wake-up.
    m_sender.sendFilled(m_buffers);
}
