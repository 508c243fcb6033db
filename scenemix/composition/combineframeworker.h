#pragma once
// Composes each desktop frame with the scene's layers into one of three
// reusable canvases, and runs the output thread that blends the watermark
// into waiting canvases, oldest first, and emits them.
//
// compose runs on the desktop capture's send thread inside the scene
// document's composition; init and stop run on the GUI thread between two
// compositions. The output thread never takes the composition lock: each
// slot's consumed flag is the hand-off.
//
// A desktop frame as large as the canvas, which the game picture covers
// whole and opaque, is not copied: when the capture lends it for keeping,
// the slot keeps it as its canvas, the layers above the game picture are
// drawn over it, and the output thread watermarks and emits it in place and
// gives it back. The capture writes no frame that a slot keeps.

#include "cmgamepiclayer.h"
#include "frameslot.h"
#include "layerhandle.h"
#include "locked.h"
#include "scenedocument.h"
#include "scenemixtuning.h"

#include <QImage>
#include <QSize>
#include <QSizeF>

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CMLayer;
class FrameCanvas;
class PreviewCenterData;

namespace KxVelvane {
class IScenemix;
}

class CombineFrameWorker {
public:
    using LayerList = std::vector<std::unique_ptr<CMLayer>>;
    using DesktopFrame = SceneDocument::DesktopFrame;

    // `engine` carries the output signals; it may be null (nothing is
    // emitted). `drops` counts the frames dropped for want of a free slot.
    CombineFrameWorker(const PreviewCenterData& center, KxVelvane::IScenemix* engine, std::atomic<uint64_t>& drops);
    ~CombineFrameWorker();
    CombineFrameWorker(const CombineFrameWorker&) = delete;
    CombineFrameWorker& operator=(const CombineFrameWorker&) = delete;

    // Three free slots, the watermark, and the output thread when none runs.
    // Between two compositions.
    void init();
    // Ends the output thread (joined, however long its last emission takes)
    // and frees the slots. Between two compositions.
    void stop();
    bool isRunning() const { return !m_stop.load(std::memory_order_acquire); }

    // Composes one desktop frame into the first free slot and wakes the
    // output thread; drops the frame when no slot is free. `anyDeleted`
    // tells whether a layer marked deleted was skipped. Inside a composition.
    void compose(const LayerList& layers, const QSizeF& previewSize, const DesktopFrame& frame, bool* anyDeleted);

private:
    void outputThreadMain();
    void emitWaitingFrames();
    void applyWatermark(FrameSlot& slot);
    bool gamePictureDrawable(const CMGamepicLayer::DrawState& state, const uint8_t* data, unsigned size,
                             int width, int height) const;
    // Whether the frame can be kept as the canvas and was kept.
    bool keepAsCanvas(const LayerList& layers, const CMGamepicLayer* game, const CMGamepicLayer::DrawState& state,
                      const QSize& canvasSize, const DesktopFrame& frame) const;
    // The slot's own canvas at the canvas size; false when it cannot be had.
    static bool ownCanvas(FrameSlot& slot, const QSize& canvasSize);
    void drawGamePicture(FrameCanvas& canvas, const CMGamepicLayer::DrawState& state, const uint8_t* data,
                         unsigned size, int width, int height);
    void wake();

    const PreviewCenterData& m_center;
    KxVelvane::IScenemix* m_engine;
    std::atomic<uint64_t>& m_drops;

    // Output thread only (loaded before the thread starts).
    QImage m_sourceWatermark;  // Format_ARGB32
    QImage m_scaledWatermark;
    QSize m_watermarkCanvas;  // the canvas size the scaled watermark was made for

    // Composing thread only.
    QSize m_lastCanvasSize;
    QImage m_gameFrameCopy;  // a short desktop frame, completed with black
    QImage m_gameScratch;    // the scaled game picture when it is mixed
    unsigned m_droppedFrames = 0;  // for want of a free slot, since init; logged at stop

    std::array<FrameSlot, scenemix::tuning::kFrameSlotCount> m_slots;
    std::thread m_thread;
    // A wake-up waits (auto-reset: cleared by the woken thread).
    Locked<bool> m_wakePending{false};
    std::condition_variable m_wakeCondition;
    std::atomic<bool> m_stop{true};
};
