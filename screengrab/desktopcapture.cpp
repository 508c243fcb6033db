#include "desktopcapture.h"

#include "capturepacer.h"
#include "crossthreadevent.h"
#include "fpspritfloghelper.h"
#include "logger.h"
#include "screengrabtuning.h"
#include "timeunits.h"
#include "x11cursor.h"
#include "x11errortrap.h"
#include "x11screen.h"
#include "x11windowpixmap.h"

#include <pthread.h>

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

// The first buffer that neither the send thread nor a receiver holds, or -1.
int firstFreeBuffer(const FrameSender::Buffers& buffers)
{
    for (size_t i = 0; i < buffers.size(); ++i) {
        if (buffers[i]->state() == FrameBuffer::State::Free)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// What the capture thread owns for one capture: its own X connection, the
// pointer, the followed window's own pixels, and the frames' copy order.
class DesktopCapture::CaptureRun final : public CaptureCycle {
public:
    CaptureRun(DesktopCapture& owner, WId followWindow)
        : m_owner(owner), m_followWindow(static_cast<Window>(followWindow))
    {
        if (!m_screen.isUsable())
            return;
        m_cursor = std::make_unique<X11Cursor>(m_screen.display());
        if (m_followWindow != 0)
            m_windowPixmap = std::make_unique<X11WindowPixmap>(m_screen.connection(), m_followWindow);
    }

    bool isUsable() const { return m_cursor != nullptr; }

    void handOnPrevious() override
    {
        FpsPritfLogHelper::_updatePublishFPS(captureFpsTag());
        m_owner.m_wakeEvent.set();
    }

    void copyFrame(uint64_t dueNs) override;
    void skipFrame() override { m_owner.m_droppedFrames.fetch_add(1, std::memory_order_relaxed); }

private:
    // Where the frame comes from, and where its top-left lies in there and
    // on the screen; false when there is nothing to copy this time.
    struct Where {
        X11Source source;
        QPoint inSource;
        QPoint onScreen;
        bool withCursor = true;
    };
    bool locate(const QRect& rect, Where& where);
    bool locateWindow(Where& where);
    void takeEvents();
    void reportWindowGone();

    DesktopCapture& m_owner;
    X11Screen m_screen;
    std::unique_ptr<X11Cursor> m_cursor;
    const Window m_followWindow;
    std::unique_ptr<X11WindowPixmap> m_windowPixmap; // while following a window
    bool m_windowGoneReported = false;
    bool m_foreignFormatReported = false;
    uint64_t m_sequence = 0;
};

void DesktopCapture::CaptureRun::takeEvents()
{
    // Only the cursor and the followed window select events on this connection.
    Display* display = m_screen.display();
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        m_cursor->handleEvent(event);
        if (m_windowPixmap)
            m_windowPixmap->handleEvent(event);
    }
}

bool DesktopCapture::CaptureRun::locate(const QRect& rect, Where& where)
{
    where = Where{m_screen.rootSource(), rect.topLeft(), rect.topLeft(), true};
    return m_followWindow == 0 || locateWindow(where);
}

bool DesktopCapture::CaptureRun::locateWindow(Where& where)
{
    const std::optional<X11WindowGeometry> now = m_screen.windows().geometryOf(m_followWindow);
    if (!now) {
        reportWindowGone();
        return false;
    }
    // What is left or above the screen is not shown, as the region box does.
    const QRect& inside = now->rootRect;
    where.onScreen = QPoint(std::max(0, inside.x()), std::max(0, inside.y()));
    where.inSource = where.onScreen; // the screen where the window lies, unless its own pixels can be had
    if (!m_windowPixmap->isRedirected())
        return true;
    if (!m_screen.isBgrx(now->visual, now->depth)) {
        if (!m_foreignFormatReported) {
            m_foreignFormatReported = true;
            logWarning("DesktopCapture the followed window's pixels are not B,G,R,X (depth = %d); it is copied "
                       "from the screen",
                       now->depth);
        }
        return true;
    }
    const Pixmap pixmap = m_windowPixmap->pixmapFor(*now);
    if (pixmap == 0)
        return false; // no picture of the window yet
    where.source = X11Source{pixmap, m_windowPixmap->size(), now->depth, now->visual};
    where.inSource = where.onScreen - inside.topLeft() + QPoint(now->borderWidth, now->borderWidth);
    // An unmapped window shows its last picture, without a pointer over it.
    where.withCursor = now->viewable;
    return true;
}

void DesktopCapture::CaptureRun::copyFrame(uint64_t dueNs)
{
    const int index = firstFreeBuffer(m_owner.m_buffers);
    if (index < 0) {
        // Every one waits for the send thread or is kept by the scene.
        skipFrame();
        return;
    }
    FrameBuffer& buffer = *m_owner.m_buffers[static_cast<size_t>(index)];

    const QRect rect = m_owner.captureRect();
    if (rect.isEmpty() || !m_screen.isUsable()) // a lost server answers nothing more
        return;
    takeEvents();
    Where where;
    if (!locate(rect, where))
        return;
    if (!buffer.resize(rect.width(), rect.height()) || !m_screen.grab(index, buffer, where.source, where.inSource))
        return;
    if (where.withCursor)
        m_cursor->drawInto(buffer, where.onScreen);
    // The time the copy was due: a copy made late, as after the thread was
    // kept from running, still stands for its own period.
    buffer.timestampMs = dueNs / kxplat::kNsPerMs;
    buffer.sequence = ++m_sequence;
    buffer.markFilled();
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
    : QObject(parent), m_sender(frameSignal, m_droppedFrames), m_clocks(std::move(clocks))
{
    for (std::shared_ptr<FrameBuffer>& buffer : m_buffers)
        buffer = std::make_shared<FrameBuffer>();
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
    m_droppedFrames.store(0, std::memory_order_relaxed);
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
    for (std::shared_ptr<FrameBuffer>& buffer : m_buffers) {
        // A frame a receiver still keeps goes with its lease; the capture
        // goes on with a buffer of its own.
        if (buffer->state() == FrameBuffer::State::Kept)
            buffer = std::make_shared<FrameBuffer>();
        else
            buffer->free();
    }
}

void DesktopCapture::innerCaptureThread(WId followWindow)
{
    ::pthread_setname_np(::pthread_self(), "velvane-capture");
    std::unique_ptr<CaptureRun> run;
    try {
        // A lost X server ends the Xlib call that finds it, and with it
        // this capture: nothing more can be copied.
        X11OnLoss leaveOnLoss(X11OnLoss::Leave);
        run = std::make_unique<CaptureRun>(*this, followWindow);
        if (run->isUsable()) {
            CapturePacer pacer(*m_clock, m_fps, m_stopRequested);
            pacer.run(*run);
        } else {
            logError("DesktopCapture::innerCaptureThread the screen cannot be captured; no frames follow");
        }
    } catch (const X11ConnectionLost&) {
        logError("DesktopCapture::innerCaptureThread the X server is gone; the capture ends, no frames follow");
    }
    // Its connection closes out here, where a lost server answers at once.
    run.reset();
    logInfo("DesktopCapture::innerCaptureThread leave thread");
}

void DesktopCapture::innerSendThread()
{
    ::pthread_setname_np(::pthread_self(), "velvane-send");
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
