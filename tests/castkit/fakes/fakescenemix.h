#pragma once
// A scene engine that notes its calls and composes every desktop frame that
// arrives while it is initialised into a canvas of its output size, handed
// on through sigComposedFrame in the same call. Frames that arrive while it
// is not initialised are counted: the facade must have stopped their source
// before it ended the composition.

#include "fakes_global.h"
#include "iscenemix.h"

#include <atomic>
#include <mutex>
#include <vector>

class FAKES_EXPORT FakeScenemix final : public KxVelvane::IScenemix {
public:
    static FakeScenemix* create();

    void release() override;
    void init(int fps) override;
    void uninit() override;
    int getCanvasWidth() override;
    int getCanvasHeight() override;
    void setLayersEditable(bool editable) override;
    void setOutputSize(int width, int height) override;
    void pushDesktopFrame(const char* data, unsigned int size, int width, int height,
                          unsigned long timestampMs) override;
    // Composed like any other frame: it is never kept.
    void pushKeepableDesktopFrame(const char* data, unsigned int size, int width, int height,
                                  unsigned long timestampMs, KxVelvane::FrameLease&) override
    {
        pushDesktopFrame(data, size, width, height, timestampMs);
    }
    void pushCameraFrame(const char* data, unsigned int size, int width, int height,
                         unsigned long timestampMs) override;
    void setCameraOpenStatus(bool opened) override;
    void onFilterWordResult(const std::string& taskId, bool valid) override;
    void showPreview(QGraphicsWidget* parent) override;
    void hidePreview() override;
    void addCameraLayer() override;
    void removeCameraLayers() override;
    void addTextLayer() override;
    void addPictureLayer() override;
    uint64_t droppedFrames() override { return m_droppedFrames.load(); }

    // What droppedFrames answers.
    void setDroppedFrames(uint64_t count) { m_droppedFrames = count; }

    int desktopFrames() const { return m_desktopFrames.load(); }
    int framesWhileStopped() const { return m_framesWhileStopped.load(); }
    int cameraFrames() const { return m_cameraFrames.load(); }

private:
    FakeScenemix() = default;
    ~FakeScenemix() override = default;

    std::mutex m_lock;  // the composition
    bool m_started = false;
    int m_canvasWidth = 1280;
    int m_canvasHeight = 768;
    std::vector<unsigned char> m_canvas;
    std::atomic<int> m_desktopFrames{0};
    std::atomic<int> m_framesWhileStopped{0};
    std::atomic<int> m_cameraFrames{0};
    std::atomic<uint64_t> m_droppedFrames{0};
};
