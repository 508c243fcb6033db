/*
 * Copies a rectangle of a drawable into a frame buffer as 32-bit pixels. The constructor checks
 * the screen's pixel layout and whether shared memory is offered. A grab clips the wanted area to
 * the source, copies the visible part through shared memory or a plain Xlib image, and blackens
 * the rest. Each image slot remembers which segment the server has attached and the header that
 * describes it, so an unchanged buffer costs no new attach. A failed attach turns shared memory
 * off for later grabs too.
 */
#include "x11screen.h"

#include "framebuffer.h"
#include "logger.h"
#include "x11errortrap.h"

#include <X11/Xutil.h>

#include <cstring>

namespace {

constexpr int kBytesPerPixel = 4;

// Paints the parts of a w × h frame outside `visible` (frame coordinates) black.
void blackenOutside(uint8_t* pixels, int width, int height, const QRect& visible)
{
    const size_t stride = static_cast<size_t>(width) * kBytesPerPixel;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels + y * stride;
        if (y < visible.top() || y > visible.bottom()) {
            std::memset(row, 0, stride);
            continue;
        }
        std::memset(row, 0, static_cast<size_t>(visible.left()) * kBytesPerPixel);
        // QRect's right and bottom are inclusive: a visible part at left 10 and 50 wide has
        // right() 59, so the black resumes at column 60.
        const int right = visible.right() + 1;
        std::memset(row + static_cast<size_t>(right) * kBytesPerPixel, 0,
                    static_cast<size_t>(width - right) * kBytesPerPixel);
    }
}

// The server wrote `visible`'s rows packed at the start of the memory; moves
// them to their place in the full frame. Going from the last row up, no row
// lands on one that has not moved yet.
void spreadRows(uint8_t* pixels, int width, const QRect& visible)
{
    const size_t packedStride = static_cast<size_t>(visible.width()) * kBytesPerPixel;
    const size_t stride = static_cast<size_t>(width) * kBytesPerPixel;
    // For a frame 100 wide with 60 × 40 visible at (40, 10), row 39 moves from byte 9360 to 19760,
    // and row 0 from byte 0 to 4160.
    for (int row = visible.height() - 1; row >= 0; --row) {
        uint8_t* target = pixels + (visible.top() + row) * stride + static_cast<size_t>(visible.left()) * kBytesPerPixel;
        // A row may shift by less than its own length, so source and target can overlap, which
        // memcpy does not allow.
        std::memmove(target, pixels + row * packedStride, packedStride);
    }
}

// An image Xlib made for a plain copy, pixels and all.
struct ImageFree {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using OwnedImage = std::unique_ptr<XImage, ImageFree>;

} // namespace

void X11Screen::BorrowedPixelsFree::operator()(XImage* header) const
{
    // The pixels belong to the frame buffer: XDestroyImage would free them.
    header->data = nullptr;
    XDestroyImage(header);
}

X11Screen::X11Screen()
{
    Display* display = m_connection.display();
    if (!display)
        return;
    m_windows = std::make_unique<X11Windows>(display);
    m_size = m_windows->screenSize();
    if (!checkPixelFormat())
        return;
    m_usable = true;
    // This only tells that the server knows the extension; whether it can reach our memory shows
    // at the first attach.
    m_useShm = XShmQueryExtension(display) == True;
    if (!m_useShm)
        logInfo("X11Screen MIT-SHM is missing, frames are copied with XGetImage");
}

X11Screen::~X11Screen()
{
    const X11OnLoss returns(X11OnLoss::Return);
    // Done in the body, while the connection is still open; the members are destroyed only after
    // it.
    for (Image& image : m_images)
        detach(image);
}

bool X11Screen::checkPixelFormat()
{
    Display* display = m_connection.display();
    const int screen = DefaultScreen(display);
    m_visual = DefaultVisual(display, screen);
    m_depth = DefaultDepth(display, screen);
    const bool bgrx = isBgrx(m_visual, m_depth);
    if (!bgrx)
        logError("X11Screen the screen is not 32-bit B,G,R,X (depth = %d); nothing is captured", m_depth);
    return bgrx;
}

bool X11Screen::isBgrx(const Visual* visual, int depth) const
{
    Display* display = m_connection.display();
    int bitsPerPixel = 0;
    int formatCount = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(display, &formatCount)) {
        for (int i = 0; i < formatCount; ++i) {
            if (formats[i].depth == depth)
                bitsPerPixel = formats[i].bits_per_pixel;
        }
        XFree(formats);
    }
    // Depth counts only the significant bits, so the storage size comes from the pixmap formats.
    // With these masks and the low byte first, a pixel lies in memory as B, G, R, X.
    return visual && visual->c_class == TrueColor && (depth == 24 || depth == 32) && bitsPerPixel == 32 &&
           visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF &&
           ImageByteOrder(display) == LSBFirst;
}

X11Source X11Screen::rootSource() const
{
    return {m_connection.root(), m_size, m_depth, m_visual};
}

bool X11Screen::attach(Image& image, FrameBuffer& buffer)
{
    // Generations are compared because a new segment can get an old one's id; 0 marks a slot with
    // nothing attached.
    if (image.generation != 0 && image.generation == buffer.pixels.generation())
        return true;
    detach(image);
    image.segment.shmid = buffer.pixels.id();
    image.segment.shmaddr = reinterpret_cast<char*>(buffer.pixels.data());
    image.segment.readOnly = False;
    Display* display = m_connection.display();
    X11ErrorTrap trap(display);
    // Xlib only queues this request. A refusal comes back as an X error, so the sync has to happen
    // while the trap is open.
    const bool sent = XShmAttach(display, &image.segment) == True;
    if (!sent || trap.sync() != 0) {
        // A server that cannot reach our memory (another host or namespace)
        // still answers plain copies.
        logWarning("X11Screen XShmAttach failed, error = %d; frames are copied with XGetImage", trap.errorCode());
        image.segment = {};
        m_useShm = false;
        return false;
    }
    // Set only after the server accepted, so that detach never asks it to release a segment it
    // does not hold.
    image.generation = buffer.pixels.generation();
    // The server holds the segment now: it goes away once both let go.
    buffer.pixels.markForRemoval();
    return true;
}

void X11Screen::detach(Image& image)
{
    // The header refers to the slot's segment record, so it goes before that record is cleared.
    image.header.reset();
    // With the server gone there is nobody to tell, and only the local record is reset.
    if (image.generation != 0 && !m_connection.isLost()) {
        X11ErrorTrap trap(m_connection.display());
        XShmDetach(m_connection.display(), &image.segment);
        trap.sync();
    }
    image.generation = 0;
    image.segment = {};
}

bool X11Screen::grab(int index, FrameBuffer& buffer, const X11Source& source, QPoint origin)
{
    // The buffer must have been through a successful resize: both ways of copying rely on its
    // width and height matching the memory.
    if (!isUsable() || index < 0 || index >= kImageCount || !buffer.pixels.isValid() || source.drawable == 0)
        return false;
    const QRect area(origin, QSize(buffer.width, buffer.height));
    const QRect visible = area & QRect(QPoint(0, 0), source.size);
    // An area wholly outside the source counts as a successful grab of a black frame.
    if (visible.isEmpty()) {
        std::memset(buffer.pixels.data(), 0, buffer.sizeBytes());
        return true;
    }
    // A 100 × 80 frame at origin (-20, 0) on a larger source sees 80 × 80 pixels from (0, 0). In
    // the frame they start at (20, 0), so columns 0 to 19 turn black.
    const QRect visibleInFrame = visible.translated(-origin);
    Image& image = m_images[index];
    // A failed attach falls back to the plain copy within the same grab. A failed shared copy does
    // not; it makes the grab fail.
    const bool copied = m_useShm && attach(image, buffer)
                            ? grabShm(image, buffer, source, visible, visibleInFrame)
                            : grabPlain(buffer, source, visible, visibleInFrame);
    // Black comes last, because the packed rows of a shared copy first lie over parts of the frame
    // that are outside the visible area.
    if (copied && visible != area)
        blackenOutside(buffer.pixels.data(), buffer.width, buffer.height, visibleInFrame);
    return copied;
}

bool X11Screen::grabShm(Image& image, FrameBuffer& buffer, const X11Source& source, const QRect& visible,
                        const QRect& visibleInFrame)
{
    // The header covers what lies in the source; when that is less than the
    // frame, the rows come packed and are spread out afterwards.
    Display* display = m_connection.display();
    uint8_t* pixels = buffer.pixels.data();
    const int width = visible.width();
    const int height = visible.height();
    // A kept header still points at this buffer's pixels, since attach drops it whenever the
    // memory changes.
    if (!image.header || image.header->width != width || image.header->height != height ||
        image.header->depth != source.depth) {
        image.header.reset(XShmCreateImage(display, source.visual, static_cast<unsigned>(source.depth), ZPixmap,
                                           reinterpret_cast<char*>(pixels), &image.segment,
                                           static_cast<unsigned>(width), static_cast<unsigned>(height)));
        // The rows must be packed without padding, as spreadRows assumes when it finds row n at n
        // × width × 4.
        if (image.header && image.header->bytes_per_line != width * kBytesPerPixel)
            image.header.reset();
        if (!image.header) {
            logError("X11Screen XShmCreateImage failed, width = %d, height = %d, depth = %d", width, height,
                     source.depth);
            return false;
        }
    }
    X11ErrorTrap trap(display);
    // The call waits for the server's reply, so its error has reached the trap on return and no
    // sync is needed.
    if (!XShmGetImage(display, source.drawable, image.header.get(), visible.x(), visible.y(), AllPlanes) ||
        trap.errorCode() != 0)
        return false;
    if (width != buffer.width || height != buffer.height)
        spreadRows(pixels, buffer.width, visibleInFrame);
    return true;
}

bool X11Screen::grabPlain(FrameBuffer& buffer, const X11Source& source, const QRect& visible,
                          const QRect& visibleInFrame)
{
    // Xlib allocates the image of every plain copy; only servers without
    // MIT-SHM take this road.
    Display* display = m_connection.display();
    X11ErrorTrap trap(display);
    const OwnedImage copy(XGetImage(display, source.drawable, visible.x(), visible.y(),
                                    static_cast<unsigned>(visible.width()), static_cast<unsigned>(visible.height()),
                                    AllPlanes, ZPixmap));
    if (!copy || trap.errorCode() != 0)
        return false;
    // The constructor checked only the screen's default format, while a source brings its own
    // depth, so the layout received is checked before the copy.
    const bool matches = copy->bits_per_pixel == 32 && copy->bytes_per_line >= visible.width() * kBytesPerPixel;
    if (matches) {
        const size_t stride = static_cast<size_t>(buffer.width) * kBytesPerPixel;
        const size_t rowBytes = static_cast<size_t>(visible.width()) * kBytesPerPixel;
        uint8_t* target = buffer.pixels.data() + visibleInFrame.top() * stride +
                          static_cast<size_t>(visibleInFrame.left()) * kBytesPerPixel;
        // Xlib may pad its rows: the source steps by bytes_per_line, the target by the frame's
        // stride.
        for (int row = 0; row < visible.height(); ++row)
            std::memcpy(target + row * stride, copy->data + row * copy->bytes_per_line, rowBytes);
    }
    return matches;
}
