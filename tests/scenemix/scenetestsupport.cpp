/*
 * Backs the scene tests with a fake container, generated pictures and a frame receiver. An add
 * call on the container logs its arguments as one line of text and returns a new item that the
 * container owns, so tests compare lines and drive items. Composed frames arrive on the engine's
 * output thread, are copied there and pass to the test under one mutex and one condition variable.
 * To make frames queue, a test calls holdFirstFrame before any frame is stored, then
 * waitUntilHolding, then release.
 */
#include "scenetestsupport.h"

#include "polluntil.h"
#include "runprogram.h"
#include "scenepictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace scenetest {

LayerItemBinding* TestContainer::make(int type)
{
    // Items are held by pointer so that the addresses handed out stay valid when the vector grows.
    // They get no QObject parent, which leaves the vector as their one owner.
    items.push_back(std::make_unique<TestLayerItem>(type));
    return items.back().get();
}

LayerItemBinding* TestContainer::addPicLayer(const QString& path, bool canEditSize, const QPoint& pos,
                                             const QSize& size, int alpha, bool isNew)
{
    // Each arg call fills the lowest marker left, so the calls must keep the order of the numbers.
    // The flags print as 1 or 0: "pic a.png 10,20 30x40 100 1 0".
    adds.push_back(QStringLiteral("pic %1 %2,%3 %4x%5 %6 %7 %8")
                       .arg(path)
                       .arg(pos.x())
                       .arg(pos.y())
                       .arg(size.width())
                       .arg(size.height())
                       .arg(alpha)
                       .arg(canEditSize)
                       .arg(isNew));
    return make(1);
}

LayerItemBinding* TestContainer::addTextLayer(const FontInfoConfig& config, const QString& text, const QPoint& pos,
                                              bool isNew)
{
    // The line below leaves the font out, so it is kept here; a later text layer overwrites it.
    lastTextConfig = config;
    adds.push_back(QStringLiteral("text %1 %2,%3 %4").arg(text).arg(pos.x()).arg(pos.y()).arg(isNew));
    return make(2);
}

LayerItemBinding* TestContainer::addCameraLayer(const QString& name, const QPoint& pos, const QSize& size, int alpha,
                                                const QString& device, const QSize& deviceSize, bool isNew,
                                                bool showTip, bool, unsigned keyColor, float, float)
{
    // The unnamed flag and the two floats are not logged. Brackets make an empty device visible as
    // [], and Qt reads %10 to %12 as two-digit markers.
    adds.push_back(QStringLiteral("camera %1 %2,%3 %4x%5 %6 [%7] %8x%9 %10 %11 %12")
                       .arg(name)
                       .arg(pos.x())
                       .arg(pos.y())
                       .arg(size.width())
                       .arg(size.height())
                       .arg(alpha)
                       .arg(device)
                       .arg(deviceSize.width())
                       .arg(deviceSize.height())
                       .arg(isNew)
                       .arg(showTip)
                       .arg(keyColor));
    return make(3);
}

LayerItemBinding* TestContainer::addGameVideoLayer(const QPoint& pos, const QSize& size, int alpha)
{
    adds.push_back(QStringLiteral("game %1,%2 %3x%4 %5").arg(pos.x()).arg(pos.y()).arg(size.width()).arg(size.height()).arg(alpha));
    return make(4);
}

bool TestContainer::hasLayerItem(QObject* item) const
{
    // Compares addresses without touching the item, so null or an item already deleted may be
    // asked about.
    for (const auto& own : items) {
        if (own.get() == item)
            return true;
    }
    return false;
}

std::vector<char> splitFrame(int width, int height, QRgb left, QRgb right)
{
    // Rows are packed at width * 4 bytes without padding. The cast comes first so that the product
    // is computed in size_t, not int.
    std::vector<char> frame(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // An odd width gives the extra column to the right: of 5 columns, 0 and 1 are left and
            // 2 to 4 right. Alpha is forced to opaque whatever the caller passes.
            const QRgb color = (x < width / 2 ? left : right) | 0xFF000000u;
            std::memcpy(&frame[(static_cast<size_t>(y) * width + x) * 4], &color, 4);
        }
    }
    return frame;
}

std::vector<char> solidFrame(int width, int height, QRgb color)
{
    return splitFrame(width, height, color, color);
}

FrameCollector::FrameCollector(KxVelvane::IScenemix& engine)
{
    engine.sigComposedFrame.connect(this, &FrameCollector::onComposedFrame);
}

FrameCollector::~FrameCollector()
{
    // Must come first: a slot still held in onComposedFrame would otherwise wait forever, and so
    // would a disconnect that waits for it.
    release();
    disconnect_all();
}

void FrameCollector::holdFirstFrame()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_holdFirst = true;
}

bool FrameCollector::waitUntilHolding(int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The predicate also covers a hold that began before this call. The flag is never cleared, so
    // the answer stays true after release.
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return m_holding; });
}

void FrameCollector::release()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Stays set for good: released before the first frame, the hold no longer blocks.
        m_released = true;
    }
    m_changed.notify_all();
}

bool FrameCollector::waitForFrames(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // Counts all frames since construction, not those since the last wait.
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_frames.size() >= count; });
}

std::vector<ComposedFrame> FrameCollector::frames()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_frames;
}

size_t FrameCollector::count()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_frames.size();
}

void FrameCollector::onComposedFrame(unsigned char* bits, unsigned bytesPerLine, KxVelvane::KXSize size,
                                     unsigned long timestampMs)
{
    ComposedFrame frame;
    // The QImage only borrows the engine's buffer, so the deep copy must be made before the slot
    // returns. It is done ahead of the lock to keep the test from waiting on it.
    frame.image = QImage(bits, static_cast<int>(size.width), static_cast<int>(size.height),
                         static_cast<qsizetype>(bytesPerLine), QImage::Format_RGB32)
                      .copy();
    frame.bytesPerLine = bytesPerLine;
    frame.size = size;
    frame.timestampMs = timestampMs;
    std::unique_lock<std::mutex> guard(m_lock);
    // The held frame is not stored yet, so count() is still 0 while holding. The wait gives up the
    // mutex, which lets the test call in meanwhile.
    if (m_holdFirst && m_frames.empty()) {
        m_holding = true;
        m_changed.notify_all();
        m_changed.wait(guard, [this] { return m_released; });
    }
    m_frames.push_back(std::move(frame));
    m_changed.notify_all();
}

int colorDistance(QRgb a, QRgb b)
{
    // Alpha is ignored. (10,20,30) against (13,15,30) differs by 3, 5 and 0, giving 5.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

bool waitForPictures(ScenePictures& pictures, int timeoutMs)
{
    return testsupport::pollUntil([&] { return pictures.pending() == 0; }, timeoutMs, [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
}

QString writePhoto(const std::string& folder, const char* name, const QSize& size, const char* pngPixels)
{
    const QString path = QDir(QString::fromStdString(folder)).filePath(QString::fromLatin1(name));
    // Paints a blue box over a red canvas, splitting odd widths as splitFrame does: width 5 gives
    // x=2, w=3. Without t=fill only an outline would be drawn.
    const std::string halves = "color=c=red:s=" + std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                               ",drawbox=x=" + std::to_string(size.width() / 2) + ":y=0:w=" +
                               std::to_string(size.width() - size.width() / 2) + ":h=" +
                               std::to_string(size.height()) + ":color=blue:t=fill";
    // The colour source has no end, so the limit of one frame is what makes ffmpeg stop.
    std::vector<std::string> command = {"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", halves, "-frames:v", "1"};
    if (QFileInfo(path).suffix() == QLatin1String("png"))
        command.insert(command.end(), {"-pix_fmt", pngPixels});
    else
        command.insert(command.end(), {"-q:v", "3"});
    command.push_back(path.toStdString());
    return testsupport::runProgram(command) == 0 ? path : QString();
}

} // namespace scenetest
