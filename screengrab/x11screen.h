#pragma once
// The capture thread's view of the screen, on a connection of its own: the
// frame buffers' pixel memory made into XShm images that the server copies
// the root window (or a window's own pixmap) into, or, when the server
// lacks MIT-SHM, plain XGetImage copies. Only 32-bit B, G, R, X pixels are
// captured: that is the byte order that the frame signal promises.

// Qt's headers come before Xlib's, whose macros (None, Bool, ...) clash with Qt's names.
#include <QPoint>
#include <QRect>
#include <QSize>

#include "screengrabtuning.h"
#include "x11connection.h"
#include "x11windows.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <array>
#include <memory>

struct FrameBuffer;

// What a frame is copied from: the root window, or a window's own pixmap.
struct X11Source {
    Drawable drawable = 0;
    QSize size;
    int depth = 0;
    Visual* visual = nullptr;
};

class X11Screen {
public:
    static constexpr int kImageCount = screengrab::tuning::kCaptureBuffers;

    X11Screen();
    ~X11Screen();
    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

    // The display is open and its pixels are B, G, R, X.
    bool isUsable() const { return m_usable && !m_connection.isLost(); }
    bool usesShm() const { return m_useShm; }
    Display* display() const { return m_connection.display(); }
    const X11Connection& connection() const { return m_connection; }
    QSize size() const { return m_size; }
    X11Windows& windows() { return *m_windows; }
    X11Source rootSource() const;
    // Drawables of this visual and depth hold B, G, R, X pixels.
    bool isBgrx(const Visual* visual, int depth) const;

    // Copies the area of the buffer's size whose top-left is `origin` in
    // `source` (the root window when not given) into buffer `index` (below
    // kImageCount); what lies outside the source comes out black. False when
    // nothing was copied.
    bool grab(int index, FrameBuffer& buffer, QPoint origin) { return grab(index, buffer, rootSource(), origin); }
    bool grab(int index, FrameBuffer& buffer, const X11Source& source, QPoint origin);

private:
    // An image header over pixels that a frame buffer owns: freed without them.
    struct BorrowedPixelsFree {
        void operator()(XImage* header) const;
    };
    // The X side of one frame buffer.
    struct Image {
        std::unique_ptr<XImage, BorrowedPixelsFree> header;  // over the buffer's pixels, at the size and depth last grabbed
        XShmSegmentInfo segment {};
        uint64_t generation = 0; // of the pixel memory attached, 0 for none
    };

    bool checkPixelFormat();
    bool attach(Image& image, FrameBuffer& buffer);
    void detach(Image& image);
    // visible: the part of the frame on the screen, in root and in frame coordinates.
    bool grabShm(Image& image, FrameBuffer& buffer, const X11Source& source, const QRect& visible,
                 const QRect& visibleInFrame);
    bool grabPlain(FrameBuffer& buffer, const X11Source& source, const QRect& visible, const QRect& visibleInFrame);

    X11Connection m_connection;
    std::unique_ptr<X11Windows> m_windows;
    Visual* m_visual = nullptr;
    int m_depth = 0;
    QSize m_size;
    bool m_usable = false;
    bool m_useShm = false;
    std::array<Image, kImageCount> m_images {};
};
