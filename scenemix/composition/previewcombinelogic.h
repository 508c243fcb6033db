#pragma once
// The composition: from init to unInit it composes every desktop frame
// (desktop capture's send thread) with the scene's layers through its frame
// worker, fits the game layer to the frames, and has the game layer's item
// follow on the GUI thread. The layers are the scene document's; the
// composition holds the composition lock only through the document's
// compose and betweenFrames.

#include "combineframeworker.h"
#include "kxsize.h"
#include "scenedocument.h"
#include "sigslot.h"

#include <QObject>
#include <QSizeF>

#include <string>


class PreviewCombineLogic : public QObject, public sigslot::has_slots {
    Q_OBJECT
public:
    // `scene` (not null) outlives the composition; its layers' geometry is
    // given in a preview of `previewSize` until the output size is known.
    PreviewCombineLogic(SceneDocument* scene, const QSizeF& previewSize);
    ~PreviewCombineLogic() override;

    // Connects to the desktop frames and starts the output thread.
    void init();
    // Disconnects, deletes every layer of the scene and stops the output thread.
    void unInit();
    // The camera layer shows or hides its item's title band.
    void setCameraBand(bool shown);
    // The camera layer's camera, at its default key settings.
    void setCameraDevice(const std::wstring& device, const tagSIZE& captureSize);
    void restartWorker();
    bool isWorkerRunning() const { return m_worker.isRunning(); }

    // Desktop capture's send thread: composes one frame.
    void onVideoData(const SceneDocument::DesktopFrame& frame);

protected:
    bool event(QEvent* event) override;

private:
    using LayerList = CombineFrameWorker::LayerList;

    // Composition lock held: the game layer fills the preview with the
    // frame's aspect ratio, centred; its item follows on the GUI thread.
    void fitGameLayer(const LayerList& layers, int frameWidth, int frameHeight);
    // Composition lock held: the desktop frame size, when it changed.
    void setFrameSize(const LayerList& layers, int width, int height);

    SceneDocument* const m_scene;
    CombineFrameWorker m_worker;
};
