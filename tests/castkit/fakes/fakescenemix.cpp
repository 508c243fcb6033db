/*
 * Stands in for the scene engine: it composes desktop frames into a canvas of its own and writes
 * most other calls to FakeJournal. create puts the object in FakeEngines, where a test can find
 * it, and release takes it out again. init and uninit switch composing on and off under m_lock;
 * pushDesktopFrame reads that switch and the canvas size under the same lock, then emits the
 * canvas before it returns.
 */
#include "fakescenemix.h"

#include "fakeengines.h"
#include "fakejournal.h"

#include <cstring>

FakeScenemix* FakeScenemix::create()
{
    auto* engine = new FakeScenemix;
    FakeEngines::instance().scenemix = engine;
    FakeJournal::instance().add("scenemix.create");
    return engine;
}

void FakeScenemix::release()
{
    FakeJournal::instance().add("scenemix.release");
    // Cleared before the delete, so that FakeEngines does not keep a pointer to a destroyed
    // engine.
    FakeEngines::instance().scenemix = nullptr;
    delete this;
}

void FakeScenemix::init(int fps)
{
    FakeJournal::instance().add(journalText("scenemix.init %d", fps));
    std::lock_guard<std::mutex> guard(m_lock);
    m_started = true;
}

void FakeScenemix::uninit()
{
    FakeJournal::instance().add("scenemix.uninit");
    std::lock_guard<std::mutex> guard(m_lock);
    m_started = false;
    // clear alone would keep the memory, so shrink_to_fit asks for its return. The next frame
    // after an init finds a size of 0 and builds a zeroed canvas.
    m_canvas.clear();
    m_canvas.shrink_to_fit();
}

int FakeScenemix::getCanvasWidth()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_canvasWidth;
}

int FakeScenemix::getCanvasHeight()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_canvasHeight;
}

void FakeScenemix::setLayersEditable(bool editable)
{
    FakeJournal::instance().add(journalText("scenemix.setLayersEditable %d", editable ? 1 : 0));
}

void FakeScenemix::setOutputSize(int width, int height)
{
    FakeJournal::instance().add(journalText("scenemix.setOutputSize %dx%d", width, height));
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_canvasWidth = width;
        m_canvasHeight = height;
    }
    // Emitted after m_lock is released, so a slot may ask for the canvas size. The preview height
    // is fixed at 420 and the width follows the ratio, cut to a whole number: 1280x720 gives
    // 746x420.
    sigPreviewSizeChanged.emit(int(double(width) / height * 420.0), 420);
}

void FakeScenemix::pushDesktopFrame(const char* data, unsigned int size, int width, int height,
                                    unsigned long timestampMs)
{
    // Counted before the check of m_started, so desktopFrames includes the frames that
    // framesWhileStopped counts.
    ++m_desktopFrames;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_started) {
        ++m_framesWhileStopped;
        return;
    }
    // Four bytes a pixel: 1280x768 needs 3932160 bytes.
    const size_t bytes = size_t(m_canvasWidth) * m_canvasHeight * 4;
    if (m_canvas.size() != bytes)
        m_canvas.assign(bytes, 0);
    // The frame goes to the top left corner of the canvas.
    const int rows = height < m_canvasHeight ? height : m_canvasHeight;
    // Clipped to the smaller width. A 1920x1080 frame on a 1280x768 canvas copies 768 rows of 5120
    // bytes, stepping 7680 bytes in the source and 5120 in the canvas.
    const size_t rowBytes = size_t(width < m_canvasWidth ? width : m_canvasWidth) * 4;
    // A buffer too short for its stated size is not copied; the canvas is still emitted with what
    // it held.
    if (size >= size_t(width) * height * 4) {
        for (int y = 0; y < rows; ++y)
            std::memcpy(&m_canvas[size_t(y) * m_canvasWidth * 4], data + size_t(y) * width * 4, rowBytes);
    }
    KxVelvane::KXSize canvasSize;
    canvasSize.width = float(m_canvasWidth);
    canvasSize.height = float(m_canvasHeight);
    // m_lock is still held, which keeps uninit from freeing the canvas during the call. A slot
    // must not call back into a method that takes the lock.
    sigComposedFrame.emit(m_canvas.data(), unsigned(m_canvasWidth) * 4, canvasSize, timestampMs);
}

void FakeScenemix::pushCameraFrame(const char* data, unsigned int size, int width, int height, unsigned long)
{
    if (data && size == unsigned(width) * height * 4) {
        // The volatile read keeps the compiler from dropping the access, so an address sanitizer
        // can report a buffer that ends before its stated size.
        volatile char last = data[size - 1];
        (void)last;
    }
    ++m_cameraFrames;
}

void FakeScenemix::setCameraOpenStatus(bool opened)
{
    FakeJournal::instance().add(journalText("scenemix.setCameraOpenStatus %d", opened ? 1 : 0));
}

void FakeScenemix::onFilterWordResult(const std::string& taskId, bool valid)
{
    FakeJournal::instance().add(journalText("scenemix.onFilterWordResult %s %d", taskId.c_str(), valid ? 1 : 0));
}

void FakeScenemix::showPreview(QGraphicsWidget* parent)
{
    FakeJournal::instance().add(journalText("scenemix.showPreview %s", parent ? "host" : "null"));
}

void FakeScenemix::hidePreview()
{
    FakeJournal::instance().add("scenemix.hidePreview");
}

void FakeScenemix::addCameraLayer()
{
    FakeJournal::instance().add("scenemix.addCameraLayer");
}

void FakeScenemix::removeCameraLayers()
{
    FakeJournal::instance().add("scenemix.removeCameraLayers");
}

void FakeScenemix::addTextLayer()
{
    FakeJournal::instance().add("scenemix.addTextLayer");
}

void FakeScenemix::addPictureLayer()
{
    FakeJournal::instance().add("scenemix.addPictureLayer");
}
