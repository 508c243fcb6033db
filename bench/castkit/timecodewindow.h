#pragma once
// A small window on the benchmark's X display that shows the monotonic clock
// as a time code, repainted every couple of milliseconds: a picture taken of
// the screen says when it was taken, and a frame read back from the server
// says how long the screen took to get there.
//
// The code is two rows of kBits cells of kCellPixels square: the clock in
// milliseconds (modulo 2^kBits), least significant bit first, white for 1,
// and below it the same bits inverted, so that a torn or blurred read is
// recognised and left out. Cells sit on 16-pixel blocks, as the encoder's do.

#include "x11paintedwindow.h"

#include <atomic>
#include <cstdint>
#include <string>

class TimecodeWindow {
public:
    static constexpr int kBits = 24;
    static constexpr int kCellPixels = 16;
    static constexpr int kWidth = kBits * kCellPixels;
    static constexpr int kHeight = 2 * kCellPixels;

    // Opens `display` and maps the window at (x, y) above every window there,
    // or inside `parent` (at (x, y) of it), so that a capture of that window
    // alone shows the code too.
    TimecodeWindow(const std::string& display, int x, int y, int repaintMs = 2, unsigned long parent = 0);
    ~TimecodeWindow();
    TimecodeWindow(const TimecodeWindow&) = delete;
    TimecodeWindow& operator=(const TimecodeWindow&) = delete;

    bool isOpen() const { return m_window.isOpen(); }
    // Where it lies on the screen, and so in a picture of the whole screen.
    int x() const { return m_x; }
    int y() const { return m_y; }
    // CPU time the painting thread has used, so that measurements of the
    // process can leave it out.
    double painterCpuSeconds() const { return m_window.painterCpuSeconds(); }

    // The clock the code shows, in milliseconds (modulo 2^kBits).
    static uint32_t nowMs();
    // The code a decoded picture shows with its top-left at (x, y) of the
    // 8-bit luma plane; -1 when it is not there or does not read consistently.
    static int64_t read(const uint8_t* luma, int stride, int width, int height, int x, int y);
    // a - b on the code's circle, in milliseconds.
    static int64_t difference(uint32_t a, uint32_t b);

private:
    static void paint(void* display, unsigned long window, const std::atomic<bool>& stop, int repaintMs);

    const int m_x;
    const int m_y;
    testsupport::X11PaintedWindow m_window;
};
