/*
 * Composes the scene into one of a few frame slots and emits the finished frames from a thread of
 * its own. compose() takes a free slot, paints the layers in stacking order and marks the slot
 * waiting; the output thread wakes, adds the watermark, passes the frame to the engine and frees
 * the slot. A slot's consumed flag says who may touch it: 1 means free for compose(), 0 means it
 * belongs to the output thread. init() must run before frames can be emitted, and stop() joins the
 * thread before it clears the slots.
 */
#include "combineframeworker.h"

#include "cmgamepiclayer.h"
#include "framecanvas.h"
#include "iscenemix.h"
#include "logger.h"
#include "previewcenterdata.h"
#include "watermarkblend.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr const char* kWatermarkResource = ":/theme/preview/tavix_watermark.png";
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// What `top -H` and a profiler show: it also converts the frames for the
// encoder, whose own thread encodes them.
constexpr const char* kOutputThreadName = "velvane-output";

} // namespace

// The drop counter is held by reference and must outlive the worker. The engine may be null:
// frames are then composed and released without being emitted. No thread runs until init().
CombineFrameWorker::CombineFrameWorker(const PreviewCenterData& center, KxVelvane::IScenemix* engine,
                                       std::atomic<uint64_t>& drops)
    : m_center(center), m_engine(engine), m_drops(drops)
{
}

CombineFrameWorker::~CombineFrameWorker()
{
    stop();
}

void CombineFrameWorker::init()
{
    // Assigning to a std::thread that is still joinable would terminate the program, and the slots
    // reset below may be in use by the running thread.
    if (m_thread.joinable()) {
        logWarning("CombineFrameWorker::init output thread already runs");
        return;
    }
    for (FrameSlot& slot : m_slots) {
        slot.consumed.store(1, std::memory_order_release);
        slot.image = QImage();
        slot.size = QSize();
        slot.timestampMs = 0;
    }
    // Loaded before the thread starts: from then on only it touches the watermark.
    QImage watermark(QString::fromLatin1(kWatermarkResource));
    if (watermark.isNull())
        logError("CombineFrameWorker::init watermark missing path=%s", kWatermarkResource);
    // A missing watermark does not stop the output: applyWatermark() returns early on a null
    // picture and frames go out without it.
    m_sourceWatermark = watermark.isNull() ? QImage() : watermark.convertToFormat(QImage::Format_ARGB32);
    m_scaledWatermark = QImage();
    m_watermarkCanvas = QSize();
    *m_wakePending.lock() = false;
    // Cleared before the thread is created, since its loop tests the flag first and would
    // otherwise end at once after an earlier stop().
    m_stop.store(false, std::memory_order_release);
    m_thread = std::thread(&CombineFrameWorker::outputThreadMain, this);
}

void CombineFrameWorker::stop()
{
    // Set before the wake-up, so that the thread finds it when it leaves its wait. It then ends
    // without emitting what still waits. Calling stop() again does no harm, as a joined thread is
    // no longer joinable.
    m_stop.store(true, std::memory_order_release);
    if (m_thread.joinable()) {
        wake();
        // No time-out: the slots below must not be freed while the thread
        // may still emit from them.
        m_thread.join();
    }
    // No valid canvas has this size, so the first frame after a restart announces its canvas size
    // to the engine again.
    m_lastCanvasSize = QSize(0, 0);
    if (m_droppedFrames > 0)
        logWarning("CombineFrameWorker::stop frames dropped for want of a free canvas: %u", m_droppedFrames);
    m_droppedFrames = 0;
    for (FrameSlot& slot : m_slots) {
        // Frames composed but never emitted go back to the capture.
        slot.giveBack();
        slot.image = QImage();
        slot.size = QSize();
        slot.consumed.store(1, std::memory_order_release);
    }
}

// The flag is set under its lock before the notification, so a wake-up that arrives while the
// thread is busy emitting is not lost. Several wake-ups may merge into one, because each pass
// emits every waiting slot.
void CombineFrameWorker::wake()
{
    *m_wakePending.lock() = true;
    m_wakeCondition.notify_one();
}

void CombineFrameWorker::compose(const LayerList& layers, const QSizeF& previewSize, const DesktopFrame& frame,
                                 bool* anyDeleted)
{
    // This is also the answer of every early return: layers marked deleted are reported only by a
    // frame that reaches the painting loop.
    if (anyDeleted)
        *anyDeleted = false;
    if (m_stop.load(std::memory_order_acquire))
        return;
    const QSize canvasSize = m_center.canvasSize();
    if (canvasSize.width() < 1 || canvasSize.height() < 1)
        return;
    // Two factors, because the preview's whole-pixel width does not keep the ratio exactly: 1280 /
    // 746 is about 1.716, while 720 / 420 is about 1.714.
    const double sx = canvasSize.width() / previewSize.width();
    const double sy = canvasSize.height() / previewSize.height();

    FrameSlot* slot = nullptr;
    for (FrameSlot& candidate : m_slots) {
        // The acquire pairs with the output thread's release store of 1: its last use of the slot
        // is over before the slot is written again.
        if (candidate.consumed.load(std::memory_order_acquire) == 1) {
            slot = &candidate;
            break;
        }
    }
    // Announced before the check for a free slot, so the engine learns of a new size even when
    // this frame is dropped.
    if (m_lastCanvasSize != canvasSize) {
        m_lastCanvasSize = canvasSize;
        if (m_engine)
            m_engine->sigCanvasSizeChanged(static_cast<unsigned>(canvasSize.width()),
                                                static_cast<unsigned>(canvasSize.height()));
    }
    if (!slot) {
        // All three still wait for the output thread (the encoder is behind):
        // this frame is dropped, and the live shows a skipped period.
        m_drops.fetch_add(1, std::memory_order_relaxed);
        // Only the first drop is logged here; stop() reports the total, so a slow encoder does not
        // flood the log.
        if (m_droppedFrames++ == 0)
            logWarning("CombineFrameWorker::compose frames dropped: no free canvas, the output thread is behind "
                       "timestampMs=%lu", frame.timestampMs);
        return;
    }

    // An opaque game picture covers its rectangle: only the rest is cleared.
    // Its state is read once per frame: the GUI thread may change it
    // meanwhile, and the cleared and the painted part must agree.
    const auto* data = reinterpret_cast<const uint8_t*>(frame.data);
    // Drawing operations clip to the canvas, so painting a layer into this empty one places it
    // without writing a pixel.
    FrameCanvas placementOnly(nullptr, 0, 0, 0);
    const CMGamepicLayer* game = nullptr;
    CMGamepicLayer::DrawState gameState{};
    QRect covered;
    for (const auto& layer : layers) {
        if (layer->isDeleted() || layer->layerType() != CMLayer::TypeGame)
            continue;
        auto* first = static_cast<CMGamepicLayer*>(layer.get());
        // Placed before drawState() is read, so that the state belongs to this frame's scale
        // factors.
        static_cast<CMBasicLayer*>(first)->paint(placementOnly, sx, sy);
        game = first;
        gameState = first->drawState();
        // A translucent or undrawable game picture leaves the covered area empty, and the whole
        // canvas is cleared to black.
        if (gameState.alpha >= scenemix::tuning::kOpaqueAlphaPercent &&
            gamePictureDrawable(gameState, data, frame.size, frame.width, frame.height))
            covered = gameState.canvasRect;
        break;
    }

    const bool inPlace = keepAsCanvas(layers, game, gameState, canvasSize, frame);
    if (inPlace) {
        // The desktop frame is the canvas, the game picture already drawn.
        slot->kept = frame.lease;
        // The const is dropped because the layers above the game, and later the watermark, are
        // drawn straight into the captured frame.
        slot->keptBits = const_cast<uint8_t*>(data);
        slot->keptBytesPerLine = frame.width * 4;
        slot->image = QImage();  // a canvas of its own no longer pays for itself
    } else if (!ownCanvas(*slot, canvasSize)) {
        // The slot was not marked waiting, so it stays free for the next frame.
        return;
    }
    slot->timestampMs = frame.timestampMs;
    // Kept with the slot, because the output thread may read it after the centre's canvas size has
    // changed.
    slot->size = canvasSize;
    FrameCanvas canvas(slot->bits(), slot->bytesPerLine(), canvasSize.width(), canvasSize.height());
    if (!inPlace)
        canvas.fillOutside(covered, kOpaqueBlack);

    // Kept, the canvas shows the game picture already: the layers under it,
    // which it hides whole, are only placed.
    bool underGame = inPlace;
    for (const auto& layer : layers) {
        if (layer->isDeleted()) {
            if (anyDeleted)
                *anyDeleted = true;
            continue;
        }
        // Already placed above, so it is not painted again: the saved state is the one that
        // decided which area was left uncleared.
        if (layer.get() == game) {
            underGame = false;
            if (!inPlace)
                drawGamePicture(canvas, gameState, data, frame.size, frame.width, frame.height);
            continue;
        }
        auto* basic = static_cast<CMBasicLayer*>(layer.get());
        basic->paint(underGame ? placementOnly : canvas, sx, sy);
        // A further game layer is drawn with its own state. This does not happen in place, since
        // keepAsCanvas() refuses a frame with a second game layer.
        if (layer->layerType() == CMLayer::TypeGame)
            drawGamePicture(canvas, static_cast<CMGamepicLayer*>(basic)->drawState(), data, frame.size, frame.width,
                            frame.height);
    }

    // The hand-over: the release store makes the pixels and the slot's fields visible to the
    // output thread. compose() must not touch the slot after it, and the wake-up has to follow, or
    // the thread could look too early and go back to sleep.
    slot->consumed.store(0, std::memory_order_release);
    wake();
}

// Decides whether the captured frame can serve as the canvas itself, which saves copying it. That
// needs an opaque game picture that fills the canvas unscaled, and a frame that holds all its
// pixels. A true result also means that the lease has agreed to keep the frame.
bool CombineFrameWorker::keepAsCanvas(const LayerList& layers, const CMGamepicLayer* game,
                                      const CMGamepicLayer::DrawState& state, const QSize& canvasSize,
                                      const DesktopFrame& frame) const
{
    if (!frame.lease || !game || state.alpha < scenemix::tuning::kOpaqueAlphaPercent ||
        QSize(frame.width, frame.height) != canvasSize || state.canvasRect != QRect(QPoint(0, 0), canvasSize) ||
        !gamePictureDrawable(state, reinterpret_cast<const uint8_t*>(frame.data), frame.size, frame.width,
                             frame.height))
        return false;
    // Widened before multiplying: 32768 x 32768 x 4 is 2^32, which would wrap to 0 in 32 bits.
    const uint64_t frameBytes = static_cast<uint64_t>(frame.width) * static_cast<uint64_t>(frame.height) * 4u;
    if (frame.size < frameBytes)
        return false;
    // A second game layer would scale the frame from the canvas into itself.
    for (const auto& layer : layers) {
        if (layer.get() != game && !layer->isDeleted() && layer->layerType() == CMLayer::TypeGame)
            return false;
    }
    // Asked last, so that no frame is kept and then turned down by a later test.
    return frame.lease->keep();
}

bool CombineFrameWorker::ownCanvas(FrameSlot& slot, const QSize& canvasSize)
{
    // An image of the right size is reused with its old pixels, so the caller has to clear or
    // cover all of it. A failed allocation leaves a null image, whose size differs, and the next
    // frame tries again.
    if (slot.image.size() != canvasSize)
        slot.image = QImage(canvasSize, QImage::Format_RGB32);
    return !slot.image.isNull();
}

// One test for compose(), keepAsCanvas() and drawGamePicture(), so that an area is left uncleared
// by the same rule that decides whether the picture is drawn.
bool CombineFrameWorker::gamePictureDrawable(const CMGamepicLayer::DrawState& state, const uint8_t* data,
                                             unsigned size, int width, int height) const
{
    const QSize frameSize = m_center.frameSize();
    return state.visible && data && size > 0 && width > 0 && height > 0 && frameSize.width() > 0 &&
           frameSize.height() > 0 && !state.canvasRect.isEmpty();
}

// Takes one of three routes: an opaque picture is scaled straight onto the canvas, a translucent
// one of the right size is mixed straight from the frame, and a translucent one that needs scaling
// goes through m_gameScratch first.
void CombineFrameWorker::drawGamePicture(FrameCanvas& canvas, const CMGamepicLayer::DrawState& state,
                                         const uint8_t* data, unsigned size, int width, int height)
{
    if (!gamePictureDrawable(state, data, size, width, height))
        return;
    const uint64_t frameBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    const uint8_t* pixels = data;
    if (size < frameBytes) {
        // A short frame: what it holds, the rest black, never read past its end.
        if (m_gameFrameCopy.size() != QSize(width, height))
            m_gameFrameCopy = QImage(width, height, QImage::Format_RGB32);
        if (m_gameFrameCopy.isNull())
            return;
        uint8_t* copy = m_gameFrameCopy.bits();
        // Rows of a 32-bit QImage have no padding, so the frame is copied as one block. A 4 x 2
        // frame needs 32 bytes; if only 20 arrive, 20 are copied and 12 are zeroed.
        std::memcpy(copy, data, size);
        std::memset(copy + size, 0, frameBytes - size);
        pixels = copy;
    }
    const QRect& target = state.canvasRect;
    if (state.alpha >= scenemix::tuning::kOpaqueAlphaPercent) {
        canvas.drawScaled(target, pixels, width * 4, width, height, scenemix::tuning::kCanvasScaleFilter);
        return;
    }
    if (target.size() == QSize(width, height)) {
        // Unscaled: mixed straight from the frame.
        canvas.drawOpaque(target.topLeft(), pixels, width * 4, target.size(), state.alpha);
        return;
    }
    // Scaled first into a scratch picture of the part on the canvas.
    const QRect visible = target.intersected(canvas.rect());
    if (visible.isEmpty())
        return;
    if (m_gameScratch.size() != visible.size())
        m_gameScratch = QImage(visible.size(), QImage::Format_RGB32);
    if (m_gameScratch.isNull())
        return;
    FrameCanvas scratch(m_gameScratch);
    // The target is shifted into the scratch picture's coordinates. A target at x = -100 and 400
    // wide has 300 visible columns; it keeps x = -100 in the 300-pixel scratch, and its first 100
    // columns are clipped.
    scratch.drawScaled(target.translated(-visible.topLeft()), pixels, width * 4, width, height,
                       scenemix::tuning::kCanvasScaleFilter);
    canvas.drawOpaque(visible.topLeft(), m_gameScratch, state.alpha);
}

void CombineFrameWorker::outputThreadMain()
{
    ::pthread_setname_np(::pthread_self(), kOutputThreadName);
    while (!m_stop.load(std::memory_order_acquire)) {
        {
            // The lock covers only the wait and the reset of the flag, not the emitting, so
            // compose() is not held up in wake() by a slow engine. A frame finished during the
            // emitting sets the flag again and gets another pass.
            auto pending = m_wakePending.lock();
            m_wakeCondition.wait(pending.lock(), [&] { return *pending; });
            *pending = false;
        }
        if (m_stop.load(std::memory_order_acquire))
            break;
        emitWaitingFrames();
    }
}

void CombineFrameWorker::emitWaitingFrames()
{
    std::array<std::pair<unsigned long, FrameSlot*>, scenemix::tuning::kFrameSlotCount> waiting;
    size_t count = 0;
    for (FrameSlot& slot : m_slots) {
        if (slot.consumed.load(std::memory_order_acquire) == 0)
            waiting[count++] = {slot.timestampMs, &slot};
    }
    // Oldest time stamp first (an insertion sort of at most three).
    for (size_t i = 1; i < count; ++i) {
        // Slots are filled in the order they come free, not by time: if slot 0 holds time stamp
        // 300 and slot 1 holds 200, slot 1 has to go out first.
        for (size_t j = i; j > 0 && waiting[j].first < waiting[j - 1].first; --j)
            std::swap(waiting[j], waiting[j - 1]);
    }
    for (size_t i = 0; i < count; ++i) {
        FrameSlot& slot = *waiting[i].second;
        if (slot.consumed.load(std::memory_order_acquire) != 0)
            continue;
        // Blended here and not in compose(), which keeps the work off the composing thread. Each
        // frame is emitted once, so it is marked once.
        applyWatermark(slot);
        if (m_engine) {
            const KxVelvane::KXSize size{static_cast<float>(slot.size.width()),
                                         static_cast<float>(slot.size.height())};
            // The pixels are valid only during this call: the slot is released right after it, so
            // a receiver that needs them longer has to copy them.
            m_engine->sigComposedFrame(slot.bits(), static_cast<unsigned>(slot.bytesPerLine()), size,
                                            slot.timestampMs);
        }
        // Given back before the slot is marked free; after the store below, compose() may already
        // be filling the slot with another frame.
        slot.giveBack();
        slot.consumed.store(1, std::memory_order_release);
    }
}

void CombineFrameWorker::applyWatermark(FrameSlot& slot)
{
    // The slot's own size: the output size may have changed since it was composed.
    const QSize canvasSize = slot.size;
    if (canvasSize.width() < 1 || canvasSize.height() < 1 || m_sourceWatermark.isNull())
        return;
    // The scaled picture is kept from frame to frame and made again only when the canvas size
    // differs from the one it was made for.
    if (m_scaledWatermark.isNull() || canvasSize != m_watermarkCanvas) {
        m_watermarkCanvas = canvasSize;
        const QSize markSize = watermarkblend::scaledSize(m_sourceWatermark.size(), canvasSize.height());
        m_scaledWatermark = markSize.isEmpty()
                                ? QImage()
                                : m_sourceWatermark.scaled(markSize, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                      .convertToFormat(QImage::Format_ARGB32);
    }
    if (m_scaledWatermark.isNull())
        return;
    watermarkblend::blendInto(slot.bits(), slot.bytesPerLine(), canvasSize.width(), canvasSize.height(),
                              m_scaledWatermark);
}
