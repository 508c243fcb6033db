#pragma once
// Helpers of the scene engine's tests: a layer item and a preview container
// standing in for the GUI toolkit's (which bind through the same seams),
// frames of known colours, and a receiver of composed frames.

#include "fontinfoconfig.h"
#include "iscenemix.h"
#include "layeritembinding.h"
#include "previewcontainerbinding.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ScenePictures;

namespace scenetest {

// A layer item: records what the composition layer tells it and sends the
// signals a real item sends.
class TestLayerItem : public QObject, public LayerItemBinding {
    Q_OBJECT
public:
    explicit TestLayerItem(int type, QObject* parent = nullptr) : QObject(parent), m_type(type) {}

    QObject* itemObject() override { return this; }
    int layerType() const override { return m_type; }
    void setItemZValue(double z) override { zValue = z; }
    double itemZValue() const override { return zValue; }
    void setItemVisible(bool shown) override { visible = shown; }
    void setName(const QString& text) override { name = text; }
    void setLayerGeometry(const QRectF& rect) override { geometry = rect; }
    void setAspectRatio(double ratio) override { aspectRatio = ratio; }
    void setImage(const QImage& image) override
    {
        lastImage = image;
        ++imageCount;
    }
    void setPicture(const QImage& picture) override
    {
        lastPicture = picture;
        ++pictureCount;
    }
    void setCameraParam(const CameraParam& param) override { cameraParam = param; }

    double zValue = 0.0;
    bool visible = true;
    QString name;
    QRectF geometry;
    double aspectRatio = 0.0;
    QImage lastImage;
    int imageCount = 0;
    QImage lastPicture;
    int pictureCount = 0;
    CameraParam cameraParam;

signals:
    void sigResized(QRectF rect);
    void sigPosChanged(QRectF rect);
    void sigAlphaChanged(int alpha);
    void sigPicPathChanged(QString path);
    void sigInfoChanged(FontInfoConfig config, QString text);
    void sigCameraParamChanged(CameraParam param);
    void sigKeyColorParamChanged(CameraParam param);

private:
    int m_type;
};

// A preview container: one TestLayerItem per layer it is asked for, and a
// record of what it was told.
class TestContainer : public QObject, public PreviewContainerBinding {
    Q_OBJECT
public:
    QObject* containerObject() override { return this; }
    LayerItemBinding* addPicLayer(const QString& path, bool canEditSize, const QPoint& pos, const QSize& size,
                                  int alpha, bool isNew) override;
    LayerItemBinding* addTextLayer(const FontInfoConfig& config, const QString& text, const QPoint& pos,
                                   bool isNew) override;
    LayerItemBinding* addCameraLayer(const QString& name, const QPoint& pos, const QSize& size, int alpha,
                                     const QString& device, const QSize& deviceSize, bool isNew, bool showTip,
                                     bool flag, unsigned keyColor, float sensitivity, float blend) override;
    LayerItemBinding* addGameVideoLayer(const QPoint& pos, const QSize& size, int alpha) override;
    void removeCameraLayers() override { ++cameraRemovals; }
    void show() override { shown = true; }
    void hide() override { shown = false; }
    void setPreviewGeometry(const QRect& rect) override { geometry = rect; }
    void setLayersEditable(bool on) override { editable = on; }
    bool hasLayerItem(QObject* item) const override;
    void showLayerManager() override { ++layerManagers; }

    std::vector<std::unique_ptr<TestLayerItem>> items;
    // One line per add: kind, position, size and the kind's own values.
    std::vector<QString> adds;
    FontInfoConfig lastTextConfig;
    bool shown = false;
    QRect geometry;
    bool editable = true;
    int cameraRemovals = 0;
    int layerManagers = 0;

signals:
    void sigAboutToClose();

private:
    LayerItemBinding* make(int type);
};

// A 32-bit BGRA frame of one colour, and one split into a left and a right colour.
std::vector<char> solidFrame(int width, int height, QRgb color);
std::vector<char> splitFrame(int width, int height, QRgb left, QRgb right);

// A composed frame as the receiver saw it.
struct ComposedFrame {
    QImage image;  // a deep copy
    unsigned bytesPerLine = 0;
    KxVelvane::KXSize size;
    unsigned long timestampMs = 0;
};

// Receives sigComposedFrame (output thread) and keeps a copy of each frame.
// Optionally holds the first emission until released, so that frames queue.
class FrameCollector : public sigslot::has_slots {
public:
    explicit FrameCollector(KxVelvane::IScenemix& engine);
    ~FrameCollector() override;

    void holdFirstFrame();
    // Waits until the held emission has begun.
    bool waitUntilHolding(int timeoutMs);
    void release();
    bool waitForFrames(size_t count, int timeoutMs);
    std::vector<ComposedFrame> frames();
    size_t count();

    void onComposedFrame(unsigned char* bits, unsigned bytesPerLine, KxVelvane::KXSize size,
                         unsigned long timestampMs);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<ComposedFrame> m_frames;
    bool m_holdFirst = false;
    bool m_holding = false;
    bool m_released = false;
};

// Distance of two colours: the largest difference of a channel.
int colorDistance(QRgb a, QRgb b);

// Runs the event loop until every picture asked of `pictures` is decoded
// and told; false when that takes longer than `timeoutMs`.
bool waitForPictures(ScenePictures& pictures, int timeoutMs = 10000);

// A picture file as a camera or a phone writes it, made by ffmpeg: `size`,
// its left half red and its right half blue; a ".jpg" is a baseline JPEG
// (4:2:0), a ".png" one of 8-bit colour unless ffmpeg's `pngPixels` say
// otherwise ("rgb48be": 16-bit). Empty when ffmpeg failed.
QString writePhoto(const std::string& folder, const char* name, const QSize& size, const char* pngPixels = "rgb24");

} // namespace scenetest
