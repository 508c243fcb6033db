/*
 * Paints the clock as black and white cells and reads them back from a picture's luma plane. The
 * painter loops until it is told to stop, drawing nowMs() into a pixmap and copying that to the
 * window; read() undoes the drawing cell by cell, and difference() compares two codes across the
 * wrap. Painter and reader share only the cell layout and the clock, so both must change together.
 */
#include "timecodewindow.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace {

// 24 bits of milliseconds wrap after 16,777,216 ms, about 4 h 40 min.
constexpr uint32_t kCodeMask = (1u << TimecodeWindow::kBits) - 1;
constexpr unsigned long kWhite = 0xFFFFFF;
constexpr unsigned long kBlack = 0x000000;
// Limited-range luma puts white near 235 and black near 16; a cell's mean
// nearer the middle than this margin is neither.
constexpr int kLumaThreshold = 128;
// A mean above 168 reads as 1 and one below 88 as 0; 88 to 168 is undecided.
constexpr int kLumaMargin = 40;
// The cell's middle is read, away from its edges' blur.
constexpr int kSampleInset = 4;
// With a 2 ms repaint this raises the window about every 50 ms, not at each step.
constexpr long kRaiseEverySteps = 25;

// 1, 0, or -1 when the cell's middle is neither clearly light nor dark.
int readCell(const uint8_t* luma, int stride, int left, int top)
{
    // Averages the inner 8 by 8 of the 16 by 16 pixels. Nothing is checked against the plane here:
    // read() has done that for the whole code.
    int sum = 0;
    int count = 0;
    for (int y = top + kSampleInset; y < top + TimecodeWindow::kCellPixels - kSampleInset; ++y) {
        for (int x = left + kSampleInset; x < left + TimecodeWindow::kCellPixels - kSampleInset; ++x) {
            sum += luma[static_cast<ptrdiff_t>(y) * stride + x];
            ++count;
        }
    }
    const int mean = sum / count;
    if (mean > kLumaThreshold + kLumaMargin)
        return 1;
    if (mean < kLumaThreshold - kLumaMargin)
        return 0;
    return -1;
}

testsupport::X11PaintedWindow::Placement placementAt(int x, int y, unsigned long parent)
{
    testsupport::X11PaintedWindow::Placement placement;
    placement.area = {x, y, TimecodeWindow::kWidth, TimecodeWindow::kHeight};
    placement.background = kBlack;
    placement.title = "Timecode";
    // Override-redirect keeps a window manager from moving or framing the window, which would
    // shift the cells away from (x, y).
    placement.overrideRedirect = true;
    placement.parent = parent;
    return placement;
}

} // namespace

TimecodeWindow::TimecodeWindow(const std::string& display, int x, int y, int repaintMs, unsigned long parent)
    : m_x(x), m_y(y), m_window(display, placementAt(x, y, parent),
               [repaintMs](void* connection, unsigned long window, const std::atomic<bool>& stop) {
                   // The interval is captured by value, as the painter goes on after the
                   // constructor's argument is gone; zero or less becomes 2 ms.
                   paint(connection, window, stop, repaintMs > 0 ? repaintMs : 2);
               })
{
}

TimecodeWindow::~TimecodeWindow() = default;

uint32_t TimecodeWindow::nowMs()
{
    // The steady clock does not jump when the wall clock is set, so codes stay comparable.
    const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count()) &
           kCodeMask;
}

int64_t TimecodeWindow::difference(uint32_t a, uint32_t b)
{
    // The masked difference is the way forward from b to a; from half the circle on it counts as
    // negative. With a = 5 and b = 16777210 it is 11; swapped, 16777205 becomes -11.
    int64_t delta = static_cast<int64_t>((a - b) & kCodeMask);
    if (delta >= (int64_t(1) << (kBits - 1)))
        delta -= int64_t(1) << kBits;
    return delta;
}

int64_t TimecodeWindow::read(const uint8_t* luma, int stride, int width, int height, int x, int y)
{
    if (!luma || x < 0 || y < 0 || x + kWidth > width || y + kHeight > height)
        return -1;
    uint32_t value = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int left = x + bit * kCellPixels;
        const int shown = readCell(luma, stride, left, y);
        const int inverted = readCell(luma, stride, left, y + kCellPixels);
        // Both rows must be clear and opposite, so a plain white or black area fails at the first
        // bit. One bad cell rejects the whole code, as a single wrong high bit would shift the
        // time by hours.
        if (shown < 0 || inverted < 0 || shown == inverted)
            return -1;
        value |= static_cast<uint32_t>(shown) << bit;
    }
    return value;
}

void TimecodeWindow::paint(void* display, unsigned long window, const std::atomic<bool>& stop, int repaintMs)
{
    Display* connection = static_cast<Display*>(display);
    // Drawn off screen and copied in one request: a capture sees one code or
    // the next, never half of each.
    const Pixmap canvas = XCreatePixmap(connection, window, kWidth, kHeight,
                                        unsigned(DefaultDepth(connection, DefaultScreen(connection))));
    const GC gc = static_cast<GC>(testsupport::X11PaintedWindow::quietGraphicsContext(connection, canvas));
    XRectangle ones[kBits];
    for (long step = 0; !stop; ++step) {
        // Kept above the captured window, which a capture start may raise.
        if (step % kRaiseEverySteps == 0)
            XRaiseWindow(connection, window);
        const uint32_t code = nowMs();
        int count = 0;
        for (int bit = 0; bit < kBits; ++bit) {
            const bool one = (code >> bit) & 1u;
            const short left = static_cast<short>(bit * kCellPixels);
            // Each bit has exactly one white cell, in the upper row for 1 and the lower for 0, so
            // kBits rectangles always suffice.
            ones[count++] = XRectangle{left, static_cast<short>(one ? 0 : kCellPixels), kCellPixels, kCellPixels};
        }
        XSetForeground(connection, gc, kBlack);
        XFillRectangle(connection, canvas, gc, 0, 0, kWidth, kHeight);
        XSetForeground(connection, gc, kWhite);
        XFillRectangles(connection, canvas, gc, ones, count);
        XCopyArea(connection, canvas, window, gc, 0, 0, kWidth, kHeight, 0, 0);
        // Without the flush the requests could wait in Xlib's buffer during the sleep, and the
        // code would appear late.
        XFlush(connection);
        std::this_thread::sleep_for(std::chrono::milliseconds(repaintMs));
    }
    XFreeGC(connection, gc);
    XFreePixmap(connection, canvas);
    XSync(connection, False);
}
