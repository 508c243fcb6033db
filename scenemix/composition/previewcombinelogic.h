#pragma once
// The composition: creates the scene's composition layers, pairs them with
// their items in the preview, fits the game layer to the desktop frames and
// composes every desktop frame (desktop capture's send thread) through its
// frame worker.

#include "basicpreviewcombine.h"
#include "combineframeworker.h"

class LayerItemBinding;
class PreviewContainerBinding;

class PreviewCombineLogic : public BasicPreviewCombine {
    Q_OBJECT
public:
    // `logic` (not null) owns the composition and outlives it.
    PreviewCombineLogic(PreviewLogic* logic, const QSizeF& previewSize);
    ~PreviewCombineLogic() override;

    // Connects to the desktop frames and starts the output thread.
    void init() override;
    // Disconnects, deletes every layer and stops the output thread.
    void unInit() override;
    void detachItems() override;
    CMPicLayer* addImageLayer(const QString& path, bool canEditSize, const QPoint& pos, bool visible,
                              const QSize& size, int alpha, const QString& name) override;
    CMCameraLayer* addCameraLayer(const QPoint& pos, bool visible, const QSize& size, int alpha,
                                  const QString& device, const QSize& captureSize, const QString& name, bool flag,
                                  unsigned keyColor, float sensitivity, float blend) override;
    CMTextLayer* addTextLayer(const FontInfoConfig& config, const QString& text, const QPoint& pos, bool visible,
                              const QString& name) override;
    CMTextLayer* addTextLayer(const QFont& font, const QColor& color, const QString& text, const QPoint& pos,
                              bool visible, const QString& name) override;
    CMGamepicLayer* addGameVideoLayer(const QPoint& pos, bool visible, const QSize& size, int alpha,
                                      const QString& name) override;
    void setCameraBand(bool shown) override;
    void setCameraDevice(const std::wstring& device, const tagSIZE& captureSize) override;
    void setCanvasSize(int width, int height) override;
    void restartWorker() override;

    // Composing thread: the game layer fills the preview with the frame's
    // aspect ratio, centred; its item follows on the GUI thread.
    void fitGameLayer(int frameWidth, int frameHeight);
    // Builds the item of every live layer in the container; false when the
    // list is empty.
    bool loadUI(PreviewContainerBinding* container);
    PreviewContainerBinding* container() const { return m_container; }
    bool isWorkerRunning() const { return m_worker.isRunning(); }

    // Desktop capture's send thread: composes one frame.
    void onVideoData(const char* data, unsigned size, int width, int height, unsigned long timestampMs);

public slots:
    void on_toLayerFirst(QObject* item);
    void on_toLayerLast(QObject* item);

protected:
    bool event(QEvent* event) override;

private:
    // Gives a new layer its z order and appends it; composition lock taken.
    void appendLayer(std::unique_ptr<CMLayer> layer);
    CMLayer* layerOfItem(QObject* item) const;
    void bindNewItem(CMBasicLayer* layer, LayerItemBinding* item, const char* creator);

    PreviewContainerBinding* m_container = nullptr;
    CombineFrameWorker m_worker;
};
