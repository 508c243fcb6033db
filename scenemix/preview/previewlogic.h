#pragma once
// Everything behind the engine interface: the scene document (its layers,
// the preview state and the frame signals), the scene file and, from init to
// uninit, the composition with its output thread; and the preview container,
// made in the host control the application hands over when the preview is
// first shown. GUI thread; the capture threads reach only the scene's frame
// signals.

#include "layerdialogs.h"
#include "previewcontainerbinding.h"

#include <QGraphicsWidget>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <memory>
#include <utility>

class PreviewCenterData;
class PreviewCombineLogic;
class PreviewSetting;
class RelayoutLogic;
class SceneDocument;

namespace KxVelvane {
class IScenemix;
}

class PreviewLogic : public QObject {
    Q_OBJECT
public:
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

    bool hasLayerItem(QObject* item) const;
    void showLayerManager();

    QSize previewSize() const;
    QSize canvasSize() const;
    SceneDocument* scene() const { return m_scene; }
    PreviewCenterData* centerData() const;
    PreviewCombineLogic* combine() const { return m_combine.get(); }
    PreviewContainerBinding* container() const { return m_container.get(); }
    RelayoutLogic* relayout() const;
    PreviewSetting* setting() const { return m_setting; }
    KxVelvane::IScenemix* engine() const { return m_engine; }

public slots:
    void onContainerClosed();
    void onLoadFromConfigFinished();

private:
    KxVelvane::IScenemix* const m_engine;
    SceneDocument* const m_scene;     // a child: it goes after everything below
    PreviewSetting* const m_setting;  // a child
    PreviewContainerBinding::Factory m_containerFactory;
    std::unique_ptr<LayerDialogs> m_dialogs;
    // From showPreview to uninit, unless it closes itself first: a closed
    // container deletes itself (or goes with its Qt parent), so the logic
    // lets it go then.
    std::unique_ptr<PreviewContainerBinding> m_container;
    std::unique_ptr<PreviewCombineLogic> m_combine;  // from init to uninit
    bool m_pendingLoad = false;
    QPointer<QGraphicsWidget> m_parent;
};
