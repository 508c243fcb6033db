#pragma once
// The pointer, drawn into captured frames: its image comes from XFixes and
// is fetched again only when the server reports that the cursor changed
// (the connection's events are handed in by its owner); its position is
// read for every frame.

// Qt's headers come before Xlib's, whose macros (None, Bool, ...) clash with Qt's names.
#include <QPoint>

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

struct FrameBuffer;

class X11Cursor {
public:
    explicit X11Cursor(Display* display);

    // An event of the connection: the server reports cursor changes.
    void handleEvent(const XEvent& event);
    // Blends the pointer into a frame whose top-left lies at `frameOrigin`
    // on the root window, at the pointer's position minus its hot spot.
    void drawInto(FrameBuffer& buffer, QPoint frameOrigin);

private:
    void fetchImage();

    Display* m_display;
    Window m_root;
    int m_eventBase = 0;
    bool m_available = false;
    bool m_changed = true;
    std::vector<uint32_t> m_argb; // premultiplied, row after row
    int m_width = 0;
    int m_height = 0;
    int m_hotX = 0;
    int m_hotY = 0;
};
