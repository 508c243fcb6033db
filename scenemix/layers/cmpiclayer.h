#pragma once
// The picture layer: a picture file (or one of the program's resources) kept
// at most 1280 x 720, drawn scaled to the layer's canvas rectangle with the
// layer's opacity. The picture is the scene's shared one, decoded elsewhere:
// the layer draws nothing until it is there. The scaled picture is rebuilt
// only when the rectangle, the picture or the opacity changed.

#include "cmbasiclayer.h"

#include <QImage>

#include <memory>

class ScenePicture;
class ScenePictures;

class CMPicLayer : public CMBasicLayer {
    Q_OBJECT
public:
    // `pictures` outlives the layer.
    explicit CMPicLayer(ScenePictures& pictures);
    ~CMPicLayer() override;

    int layerType() const override { return TypePicture; }
    bool save(const QString& prefix, Settings& store) const override;
    void bindItem(LayerItemBinding* item) override;
    void paint(FrameCanvas& canvas, double sx, double sy) override;

    // Takes the scene's picture at `path`, which is decoded by the time it
    // is drawn; a resource picture is also copied into the cache folder
    // once. A path that names no picture leaves the layer empty.
    void setPath(const QString& path);
    const QString& path() const { return m_path; }
    // The resource's copy in the cache folder, else the path itself.
    const QString& filePath() const { return m_filePath; }
    // Whether the picture is decoded and has an image, and its size then.
    bool hasPicture() const;
    QSize pictureSize() const;
    int alpha() const;
    void setAlpha(int alpha);
    bool canEditSize() const { return m_canEditSize; }
    void setCanEditSize(bool can) { m_canEditSize = can; }

public slots:
    void onAlphaChanged(int alpha);
    void onPicChanged(QString path);

private:
    // What the composing thread reads: the GUI thread replaces the picture whole.
    struct Shown {
        std::shared_ptr<const ScenePicture> picture;
        int alpha = 100;
    };
    Locked<Shown> m_shown;

    // Composing thread: the part of the picture on the canvas, scaled to the
    // canvas rectangle, with the opacity applied.
    QImage m_scaled;
    QRect m_scaledRect;
    QRect m_scaledVisible;
    qint64 m_scaledKey = 0;  // the picture's cacheKey()
    int m_scaledAlpha = -1;

    // GUI thread.
    ScenePictures& m_pictures;
    QString m_path;
    QString m_filePath;
    bool m_canEditSize = true;
};
