#pragma once
// The scene file (preview.xml): builds the stored scene, or the default one,
// into the scene document when the engine starts, and writes the scene back
// when the preview is hidden and when the engine stops. GUI thread.

#include <QObject>
#include <QSizeF>

#include <cstdint>

class PreviewConfigCheck;
class SceneDocument;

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

    SceneDocument* const m_scene;
    PreviewConfigCheck* m_check = nullptr;
    // The stored scene was set aside only because the keyword filter did not
    // answer: the user's file is kept until the scene is changed.
    bool m_keepStoredScene = false;
    uint32_t m_changesAtBuild = 0;
    bool m_keptAside = false;
};
