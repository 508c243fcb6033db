#pragma once
// Desktop capture: a capture thread paces itself to the frame rate and
// copies a screen rectangle, or a followed window's own pixels (whatever
// lies over it; the screen area it covers where the server lacks
// Composite), with the pointer drawn in, into one of its frame buffers; a
// send thread, woken by an event, lends each filled buffer to the frame
// signal, oldest first, and frees it, unless a receiver keeps the frame
// through its lease (it then frees the buffer when done). The two threads
// share no lock: buffers pass between them through their states.
//
// Everything but the threads runs on the GUI thread. Receivers of the frame
// signal run on the send thread and must never wait for the GUI thread,
// which joins that thread when the capture stops.

#include "autoresetevent.h"
#include "captureclock.h"
#include "framebuffer.h"
#include "framerateadjust.h"
#include "framesender.h"
#include "iscreengrab.h"

#include <QObject>
#include <QRect>
#include <QtGui/qwindowdefs.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class DesktopCapture : public QObject, public sigslot::has_slots {
    Q_OBJECT

public:
    using FrameSignal = FrameSender::FrameSignal;
    // Makes the clock of each capture run; tests count its cycles.
    using ClockFactory = std::function<std::unique_ptr<InterruptibleCaptureClock>()>;

    explicit DesktopCapture(FrameSignal& frameSignal, QObject* parent = nullptr, ClockFactory clocks = {});
    ~DesktopCapture() override;

    // A valid rectangle is stored with its width and height rounded down to
    // even numbers; an invalid one as given (nothing is copied then). A
    // running capture takes it with its next frame.
    void setCaptureRect(QRect rect);
    QRect captureRect() const;
    // The window to follow (0 for a screen region); taken at the next start.
    void setFollowWindow(WId window);
    WId followWindow() const { return m_followWindow; }
    // A rate of 0 or less is refused; a running capture takes a new rate at
    // its next cycle.
    void setVideoFps(int fps);
    int videoFps() const { return m_fps.load(std::memory_order_acquire); }

    // Both do nothing when repeated. Stop joins both threads, and the buffers
    // are freed only after: once it returns, no frame goes out.
    void startCapture();
    void stopCapture();
    bool isStarted() const { return m_started; }
    // Cycles since the last start that copied nothing (no free buffer, or
    // the schedule behind) and frames freed without going out; any thread.
    uint64_t droppedFrames() const { return m_droppedFrames.load(std::memory_order_relaxed); }

signals:
    // The followed window is gone: emitted once per capture, on this object's
    // thread (the capture thread posts it there).
    void sigFollowWindowGone(WId window);

protected:
    bool event(QEvent* e) override;

private:
    class CaptureRun;

    void innerCaptureThread(WId followWindow);
    void innerSendThread();
    void sendFilledFrames();
    void freeBuffers();

    std::thread m_sendThread;
    std::thread m_captureThread;
    AutoResetEvent m_wakeEvent;
    std::atomic<bool> m_stopRequested{false};
    bool m_started = false;

    mutable std::mutex m_rectLock; // the capture thread reads the rectangle once per frame
    QRect m_captureRect;
    WId m_followWindow = 0;
    std::atomic<int> m_fps{0};

    FrameSender::Buffers m_buffers;
    std::atomic<uint64_t> m_droppedFrames{0};
    FrameSender m_sender; // the send thread's alone while it runs
    ClockFactory m_clocks;
    std::unique_ptr<InterruptibleCaptureClock> m_clock; // one per capture: an interrupted clock stays interrupted
    // Started afresh with every capture, for copies paced from outside the
    // capture thread; the capture thread keeps its own schedule and does not
    // consult it.
    FrameRateAdjust m_frameGate;
};
