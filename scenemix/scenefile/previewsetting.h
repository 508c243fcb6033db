#pragma once
// The scene file (preview.xml): builds the stored scene, or the default one,
// into the scene document when the engine starts, and writes the scene back
// when the preview is hidden and when the engine stops. A stored picture
// that the engine does not take is left out of the scene and the rest kept:
// one refused from its header is not built, one that turns out not to decode
// (a file cut short) leaves the scene once its decode has ended. GUI thread.

#include "layerhandle.h"

#include <QObject>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class PreviewConfigCheck;
class SceneDocument;
class ScenePicture;

class PreviewSetting : public QObject {
    Q_OBJECT
public:
    // `scene` outlives the scene file.
    explicit PreviewSetting(SceneDocument* scene, QObject* parent = nullptr);

    // Makes the scene check once.
    void init();
    // Asks the scene check, then builds the stored or the default scene; a
    // pending keyword check builds later (sigLoadFromConfigFinished).
    void buildLayersFromFile();
    void saveLayersToFile();

signals:
    void sigLoadFromConfigFinished();

public slots:
    void onCheckConfigResult(bool ret);

private:
    void loadLayersToContainer();
    void addBasicLayersToContainer();
    // The preview size for the current canvas, given to the scene.
    QSizeF applyPreviewSize();
    void addDefaultGameLayer(const QSizeF& preview);
    // The user's scene file, set aside for the default scene, is kept beside
    // it as "<file>.broken" before anything can overwrite it; once a build.
    void keepStoredSceneAside(const char* reason);
    // Watches the stored picture layer's decode, and leaves the layer out
    // when it ends without a picture.
    void watchStoredPicture(LayerHandle layer, const QString& path);
    void onPictureDecoded(const ScenePicture* picture);
    void leaveOut(LayerHandle layer, const QString& path);

    // A stored picture layer whose picture is still being decoded.
    struct StoredPicture {
        LayerHandle layer;
        QString path;
        std::weak_ptr<const ScenePicture> picture;
    };

    SceneDocument* const m_scene;
    std::vector<StoredPicture> m_storedPictures;
    PreviewConfigCheck* m_check = nullptr;
    // The stored scene was set aside only because the keyword filter did not
    // answer: the user's file is kept until the scene is changed.
    bool m_keepStoredScene = false;
    uint32_t m_changesAtBuild = 0;
    bool m_keptAside = false;
};
