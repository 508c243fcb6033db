#pragma once
// When a device's frames were captured, on the performance-counter clock (the
// clock the video frames are stamped on), told by when they arrive: a smoothed
// model of the device's clock.
//
// A frame cannot be read before it was captured, so every read bounds the
// device's time line from above: all the frames there to read were captured
// before that moment. Delivery jitter and a reader kept waiting only ever make
// a bound looser, so each window's tightest bound (its least delayed read) is
// what the model follows: a line through those points, fitted by least
// squares with older windows fading, keeps the device's offset and its rate.
// Like the delay-locked loop of JACK and PipeWire, it locks onto the device's
// clock: a sound card whose clock runs a little fast or slow, or a monitor
// that hands over more frames than real time, is followed through its rate,
// and a jitter of a few ms moves the line by a fraction of that, never by a
// step. Only when a whole window's reads lie far off the line (the device's
// time line itself jumped: sound lost in the server, a device that paused)
// does the model start again from what it sees. A window of one or two late
// reads (a device that hands over large pieces, on a busy machine) is left
// out instead, unless the next window is late too: one late delivery must
// not move that device's sound twice. A few late reads in a row start it
// again at once: a device that stopped delivering for a while and came back
// is placed right within a few reads.
//
// It also learns how the device delivers: the longest gap between reads
// that found new frames over the last few windows, which tells how long the
// mix must wait for the device's sound.
//
// The sound server's own latency figure does not decide it: a monitor's record
// stream was seen to report a third of a second for its first second and then
// fall to nothing while its frames came at an even pace.
//
// Used by the audio thread alone.

#include "soundgrabtuning.h"

#include <cstdint>

class DeviceClock {
public:
    DeviceClock();

    // Frames at `rate` whose times are to be learnt anew (a new stream, or
    // frames after a loss).
    void reset(unsigned rate);
    // At nowNs a read found the frames up to `frame` + `readableFrames`
    // (counted since the stream started) there to read.
    void packetRead(uint64_t nowNs, uint64_t frame, uint64_t readableFrames);
    // When the frame at `frame` was captured; 0 before the first read.
    uint64_t stampNs(uint64_t frame) const;
    // A whole window was seen: the stamps are good to a ms or so from now on.
    bool settled() const { return m_windows > 0; }
    // Frames came, and the first window is still being seen.
    bool learning() const { return m_started && m_windows == 0; }
    // The time one frame of the device takes on our clock.
    double framePeriodNs() const { return m_periodNs; }
    // How often the model started again since the last reset (a jump in the
    // device's time line).
    unsigned restarts() const { return m_restarts; }
    // The longest gap between two deliveries (reads that found new frames)
    // in the last few windows, in ms; gaps longer than the longest wait of
    // the mix (a stall) are left out.
    uint64_t longestGapMs() const;

private:
    void closeWindow();
    void restartFrom(double x, double y);
    // A read that found new frames at nowNs, its point late by lateNs
    // against the line (negative when early).
    void noteDelivery(uint64_t nowNs, double x, double y, double lateNs);
    void fit();
    // The model's time of frame x, in ns after the first read.
    double lineAt(double x) const { return m_lineY + (x - m_lineX) * m_periodNs; }

    double m_nominalPeriodNs = 0;
    double m_periodNs = 0;
    bool m_started = false;
    unsigned m_restarts = 0;
    // Times are kept relative to the first read's.
    uint64_t m_originNs = 0;
    // The window being gathered: its start and its tightest read.
    uint64_t m_windowStartNs = 0;
    double m_bestX = 0;
    double m_bestY = 0;
    // The window's reads that found new frames, and the last one's point.
    unsigned m_windowReads = 0;
    double m_lastReadX = 0;
    // The last window came late, and was left out of the line.
    bool m_lateWindow = false;
    // Late reads in a row, and the tightest of them.
    unsigned m_lateReads = 0;
    double m_lateBestX = 0;
    double m_lateBestY = 0;
    // Delivery gaps: when the last one came, the longest of this window and
    // of the windows before it (a ring, newest at m_gapHead).
    uint64_t m_lastDeliveryNs = 0;
    uint64_t m_windowGapNs = 0;
    uint64_t m_pastGapsNs[soundgrab::tuning::kDeliveryGapWindows] = {};
    unsigned m_gapHead = 0;
    // Faded sums of the windows' points, and how many windows they hold.
    double m_s0 = 0, m_sx = 0, m_sy = 0, m_sxx = 0, m_sxy = 0;
    unsigned m_windows = 0;
    // The line: through (m_lineX, m_lineY) at m_periodNs per frame.
    double m_lineX = 0;
    double m_lineY = 0;
};
