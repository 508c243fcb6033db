#pragma once
// The picture layer: a picture file (or one of the program's resources) kept
// at most 1280 x 720, drawn scaled to the layer's canvas rectangle with the
// layer's opacity. The scaled picture is rebuilt only when the rectangle, the
// picture or the opacity changed.

#include "cmbasiclayer.h"

#include <QImage>

class CMPicLayer : public CMBasicLayer {
    Q_OBJECT
public:
    CMPicLayer();
    ~CMPicLayer() override;

    int layerType() const override { return TypePicture; }
    bool save(const QString& prefix, Settings& store) const override;
    void bindItem(LayerItemBinding* item) override;
    void paint(FrameCanvas& canvas, double sx, double sy) override;

    // Loads the picture; a resource picture is also copied into the cache
    // folder once. A picture that does not load leaves the layer empty.
    void setPath(const QString& path);
    const QString& path() const { return m_path; }
    // The resource's copy in the cache folder, else the path itself.
    const QString& filePath() const { return m_filePath; }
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
        QImage picture;  // Format_RGB32, or premultiplied when it has alpha
        uint64_t pictureSerial = 0;
        int alpha = 100;
    };
    Locked<Shown> m_shown;

    // Composing thread: the part of the picture on the canvas, scaled to the
    // canvas rectangle, with the opacity applied.
    QImage m_scaled;
    QRect m_scaledRect;
    QRect m_scaledVisible;
    uint64_t m_scaledSerial = 0;
    int m_scaledAlpha = -1;

    // GUI thread.
    QString m_path;
    QString m_filePath;
    bool m_canEditSize = true;
};
