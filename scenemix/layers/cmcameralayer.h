#pragma once
// The camera layer. Camera frames arrive on the multimedia timer thread and
// are only stored (the latest one wins); the next composition paints the
// latest picture scaled to the layer's canvas rectangle. While the preview
// is shown each frame also reaches the item as a scaled copy.

#include "cameraparam.h"
#include "cmbasiclayer.h"
#include "layerfeeds.h"
#include "previewpicturebox.h"
#include "sigslot.h"

#include <QImage>

#include <atomic>

class CMCameraLayer : public CMBasicLayer, public sigslot::has_slots {
    Q_OBJECT
public:
    // `feeds` brings the camera frames and takes the camera requests; it
    // outlives the layer (null: neither).
    CMCameraLayer(LayerFeeds* feeds, int alpha);
    ~CMCameraLayer() override;

    int layerType() const override { return TypeCamera; }
    bool save(const QString& prefix, Settings& store) const override;
    void bindItem(LayerItemBinding* item) override;
    void markDeleted() override;
    void paint(FrameCanvas& canvas, double sx, double sy) override;

    int alpha() const;
    void setAlpha(int alpha);
    const CameraParam& cameraParam() const { return m_param; }
    // Stores the record, passes it to the item and restarts the camera.
    void setCameraParam(const CameraParam& param);
    void setBand(bool shown);
    bool isCameraOpen() const { return m_cameraOpen; }
    bool isCameraRequested() const { return m_requested.load(std::memory_order_acquire); }

    // Multimedia timer thread: copies the frame as the latest picture.
    void onCameraData(const char* data, unsigned size, int width, int height, unsigned long sampleTime);
    // GUI thread: the camera engine's report.
    void onCamOpenStatus(bool opened);

public slots:
    void onResized(QRectF rc);
    void onAlphaChanged(int alpha);
    void onCameraParamChanged(CameraParam param);
    void onKeyColorParamChanged(CameraParam param);

protected:
    bool event(QEvent* event) override;

private:
    void requestStart(const CameraParam& param);
    void restartCamera(const CameraParam& param);
    void updateItem();

    LayerFeeds* const m_feeds;

    // What the timer, composing and GUI threads share.
    struct Picture {
        int alpha;
        QImage latest;  // the last camera frame at capture size
        uint64_t latestSerial = 0;
    };
    Locked<Picture> m_picture;

    QImage m_captureBuffer;  // timer thread: the frame being copied
    // Composing thread: the part of the latest picture on the canvas, scaled
    // to the canvas rectangle.
    QImage m_scaled;
    QRect m_scaledRect;
    QRect m_scaledVisible;
    uint64_t m_scaledSerial = 0;
    PreviewPictureBox m_preview;

    // GUI thread.
    CameraParam m_param;
    QImage m_shown;  // what the item shows; null shows the no-camera picture
    bool m_cameraOpen = false;
    bool m_bandShown = false;
    std::atomic<bool> m_requested{false};
};
