#pragma once
// The shared preview state: sizes and flags that the composition, the scene
// file and the layer items read through the scene document, and the
// pictures they show. The three sizes
// are read by the composing thread while the GUI thread changes them, so
// each is read and written whole.

#include "atomicsize.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>

class ScenePictures;

class PreviewCenterData : public QObject {
    Q_OBJECT
public:
    explicit PreviewCenterData(QObject* parent = nullptr);

    // Only logs; the fields keep their values.
    void init();

    // Size of the last desktop frame the game layer was fitted to.
    QSize frameSize() const { return m_frameSize.load(); }
    void setFrameSize(const QSize& size) { m_frameSize.store(size); }
    // Size of the composed frame.
    QSize canvasSize() const { return m_canvasSize.load(); }
    void setCanvasSize(const QSize& size) { m_canvasSize.store(size); }
    // Size of the preview container in which layer geometry is expressed.
    QSize previewSize() const { return m_previewSize.load(); }
    void setPreviewSize(const QSize& size) { m_previewSize.store(size); }
    // Frame and canvas size become 0 x 0.
    void resetSizes();

    bool layersEditable() const { return m_layersEditable; }
    void setLayersEditable(bool editable) { m_layersEditable = editable; }
    bool fullScene() const { return m_fullScene; }
    void setFullScene(bool full) { m_fullScene = full; }
    int fps() const { return m_fps; }
    void setFps(int fps) { m_fps = fps; }
    // Set while a layer item is dragged (items paint at full opacity then).
    bool layerMoving() const { return m_layerMoving; }
    void setLayerMoving(bool moving) { m_layerMoving = moving; }
    bool userPicturesAllowed() const { return m_userPicturesAllowed; }
    void setUserPicturesAllowed(bool allowed) { m_userPicturesAllowed = allowed; }

    // The pictures the scene's layers and items show, decoded once for all.
    ScenePictures* pictures() const { return m_pictures; }

    // The scene file: preview.xml in the data folder's configure folder.
    static QString sceneFilePath();

private:
    AtomicSize m_frameSize;
    AtomicSize m_canvasSize;
    AtomicSize m_previewSize;
    // GUI thread only.
    bool m_layersEditable = true;
    bool m_fullScene = false;
    int m_fps;
    bool m_layerMoving = false;
    bool m_userPicturesAllowed = false;
    ScenePictures* const m_pictures;  // a child
};
