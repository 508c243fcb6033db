#pragma once
// Everything behind the engine interface: the preview state, the scene
// file, the relayout logic and, from init to uninit, the composition with its output thread.
// GUI thread, except the three frame and status signals, which capture
// threads emit.

#include "cameraparam.h"
#include "previewcontainerbinding.h"
#include "sigslot.h"

#include <QGraphicsWidget>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <memory>
#include <string>
#include <utility>

class LayerDialogs;
class PreviewCenterData;
class PreviewCombineLogic;
class PreviewSetting;
class RelayoutLogic;

namespace KxVelvane {
class IScenemix;
}

class PreviewLogic : public QObject {
    Q_OBJECT
public:
    // (data, size, width, height, time stamp in ms): a lent 32-bit frame.
    using FrameSignal = xsignals::signal<void(const char*, unsigned, int, int, unsigned long)>;

    // Desktop frames (the composition first, then the game layers).
    FrameSignal sigDesktopFrame;
    // Camera frames, to every camera layer.
    FrameSignal sigCameraFrame;
    // The camera engine's open state, to every camera layer.
    xsignals::signal<void(bool)> sigCameraStatus;

    // `engine` carries the interface's signals; it outlives the logic.
    explicit PreviewLogic(KxVelvane::IScenemix* engine, QObject* parent = nullptr);
    ~PreviewLogic() override;

    void init(int fps);
    void uninit();
    void showPreview(QGraphicsWidget* parent);
    void hidePreview();
    // False (and nothing changes) for a size that is not positive.
    bool setOutputSize(int width, int height);
    void setLayersEditable(bool editable);

    void addCameraLayer(const QString& name);
    void addPictureLayer(bool canEditSize);
    void addTextLayer();
    void removeCameraLayers();

    // How the preview container is made when the preview is first shown;
    // without one the preview shows no layer items.
    void setContainerFactory(PreviewContainerBinding::Factory factory) { m_containerFactory = std::move(factory); }
    // What makes the layers' settings windows and the layer manager (null:
    // the container opens none).
    void setLayerDialogs(std::unique_ptr<LayerDialogs> dialogs);
    LayerDialogs* layerDialogs() const { return m_dialogs.get(); }

    void requestStartCamera(const CameraParam& param, int sourceWidth, int sourceHeight, int displayWidth,
                            int displayHeight, bool manual);
    void requestStopCamera();
    bool hasLayerItem(QObject* item) const;
    void showLayerManager();

    QSize previewSize() const;
    QSize canvasSize() const;
    PreviewCenterData* centerData() const { return m_center; }
    PreviewCombineLogic* combine() const { return m_combine; }
    PreviewContainerBinding* container() const { return m_container; }
    RelayoutLogic* relayout() const { return m_relayout; }
    PreviewSetting* setting() const { return m_setting; }
    KxVelvane::IScenemix* engine() const { return m_engine; }

signals:
    void sigFilterWordResult(std::string taskId, bool bValid);

public slots:
    void onContainerClosed();
    void onLoadFromConfigFinished();

private:
    KxVelvane::IScenemix* const m_engine;
    PreviewContainerBinding::Factory m_containerFactory;
    std::unique_ptr<LayerDialogs> m_dialogs;
    PreviewContainerBinding* m_container = nullptr;  // owned from showPreview to uninit
    PreviewCenterData* m_center;
    PreviewSetting* m_setting;
    RelayoutLogic* m_relayout;
    PreviewCombineLogic* m_combine = nullptr;
    bool m_pendingLoad = false;
    QPointer<QGraphicsWidget> m_parent;
};
