#pragma once
// The picture layer's item: a picture file (or one of the program's
// resources) kept at most 1280 x 720 and drawn stretched over the layer with
// its opacity. A new picture gives the layer its first size, from the file's
// header; the picture itself is the scene's shared one, shown once it is
// decoded.

#include "basiclayer.h"
#include "cmlayer.h"

#include <QPixmap>

class PicLayerPrivate;
class ScenePicture;

class PicLayer : public BasicLayer {
    Q_OBJECT
public:
    PicLayer(QGraphicsItem* parent, PreviewCenterData* center);
    ~PicLayer() override;

    int layerType() const override { return CMLayer::TypePicture; }
    void showMenu() override;

    QString path() const;
    int alpha() const;
    void setAlpha(int alpha);
    // Shows the picture at `path` (nothing when it is the current one); with
    // `resize` a file that names a picture gives the layer its fitted size.
    void setPicture(const QString& path, bool resize);
    // The size a picture file takes in the preview: while the size is
    // editable within 375 x 210, else the canvas's share of the preview.
    // False when the file is no picture.
    bool fittedSize(const QString& path, QSize& size) const;
    // Whether the path names a picture (shown, or still being decoded).
    bool hasPictureFile() const;
    QPixmap shownPixmap() const;
    // The decoded picture's size (at most 1280 x 720); empty without one.
    QSize pictureSize() const;

signals:
    void sigAlphaChanged(int alpha);
    void sigPicPathChanged(QString imagePath);

public slots:
    void onEdit();
    void onDelete();
    void on_picChanged(QString imagePath);
    void on_alphaChanged(int alpha);
    void on_sigResizedOk(QRectF newRc);

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    UI_DECLARE_PRIVATE(PicLayer)
    bool fittedSizeOf(const QSize& picture, QSize& size) const;
    void rescale(Qt::TransformationMode mode);
    void onPictureDecoded(const ScenePicture* picture);
};
