#pragma once
// A window of its own on a test's X display, painted by a thread of its own:
// the connection (which only the painting thread uses once it runs), the
// window and the thread live and end with this object. The painter's CPU
// time is kept, so that measurements of the process can leave it out.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

// Where a window lies on the screen.
struct X11WindowArea {
    int x = 0;
    int y = 0;
    int width = 1280;
    int height = 720;
};

class X11PaintedWindow {
public:
    struct Placement {
        X11WindowArea area;
        unsigned long background = 0;  // 0xRRGGBB on a 24-bit TrueColor display
        const char* title = "";
        // Above every window, and kept out of a window manager's hands.
        bool overrideRedirect = false;
        // A window to lie inside (0: the screen's root); `area` is then in its
        // coordinates, and a picture of that window holds this one.
        unsigned long parent = 0;
    };
    // Runs on the painting thread until `stop` reads true. The display is an
    // Xlib Display*.
    using Painter = std::function<void(void* display, unsigned long window, const std::atomic<bool>& stop)>;

    X11PaintedWindow(const std::string& display, const Placement& where, Painter painter);
    ~X11PaintedWindow();
    X11PaintedWindow(const X11PaintedWindow&) = delete;
    X11PaintedWindow& operator=(const X11PaintedWindow&) = delete;

    bool isOpen() const { return m_window != 0; }
    unsigned long windowId() const { return m_window; }
    // CPU time the painting thread has used so far.
    double painterCpuSeconds() const;

    // A graphics context for `drawable` whose copies ask for no exposure
    // events: nobody reads this connection's events, and Xlib would queue
    // one for every copy for as long as the window lives. An Xlib GC, freed
    // with XFreeGC.
    static void* quietGraphicsContext(void* display, unsigned long drawable);

private:
    void* m_display = nullptr;  // Display*
    unsigned long m_window = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_painterCpuAtEnd{0};
    std::thread m_painter;
};

} // namespace testsupport
