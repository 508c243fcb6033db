/*
 * Declares the engine object the host drives through the interface: it owns the logic and a
 * translator, and remembers whether a run is on. The host gets it from sharedInstance, calls init
 * before a run and uninit after it, and gives it up with release.
 */
#pragma once
// The scene engine behind KxVelvane::IScenemix. The library hands out one
// shared instance (createScenemix); everything behind the interface belongs
// to its PreviewLogic.

#include "iscenemix.h"

#include <memory>

class PreviewLogic;
class QTranslator;

class Scenemix : public KxVelvane::IScenemix {
public:
    Scenemix();
    ~Scenemix() override;
    Scenemix(const Scenemix&) = delete;
    Scenemix& operator=(const Scenemix&) = delete;

    // The library's single instance, created on the first call.
    static Scenemix* sharedInstance();

    // Deletes the object, so it must have been made with new, and no pointer to it may be used
    // afterwards.
    void release() override;
    void init(int fps) override;
    void uninit() override;
    int getCanvasWidth() override;
    int getCanvasHeight() override;
    void setLayersEditable(bool editable) override;
    void setOutputSize(int width, int height) override;
    void pushDesktopFrame(const char* data, unsigned size, int width, int height,
                          unsigned long timestampMs) override;
    // Same path as pushDesktopFrame, but the scene also receives the address of `lease`.
    void pushKeepableDesktopFrame(const char* data, unsigned size, int width, int height,
                                  unsigned long timestampMs, KxVelvane::FrameLease& lease) override;
    void pushCameraFrame(const char* data, unsigned size, int width, int height,
                         unsigned long timestampMs) override;
    void setCameraOpenStatus(bool opened) override;
    void onFilterWordResult(const std::string& taskId, bool valid) override;
    void showPreview(QGraphicsWidget* parent) override;
    void hidePreview() override;
    void addCameraLayer() override;
    void removeCameraLayers() override;
    void addTextLayer() override;
    void addPictureLayer() override;
    // Frames counted as dropped since the last init that started a run.
    uint64_t droppedFrames() override;

    PreviewLogic* logic() const { return m_logic.get(); }
    bool isStarted() const { return m_started; }

private:
    std::unique_ptr<QTranslator> m_translator;
    std::unique_ptr<PreviewLogic> m_logic;
    // Set by init and cleared by uninit; while it is set, another init is ignored.
    bool m_started = false;
};
