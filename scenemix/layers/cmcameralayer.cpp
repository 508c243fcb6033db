/*
 * Carries camera frames to two places: the composed picture and the preview item. onCameraData
 * copies a frame, publishes it under the lock for paint, and scales a second copy for the preview,
 * which event() later hands to the item. Paint keeps its own scaled copy until the frame or the
 * placement changes. Camera choices arrive from the item or through setCameraParam, and both end
 * in restartCamera. The lock guards the latest frame, its serial number and the opacity.
 */
#include "cmcameralayer.h"

#include "crossthreadevent.h"
#include "framecanvas.h"
#include "layeritembinding.h"
#include "scenemixtuning.h"
#include "settings.h"
#include "updatecameraevent.h"

#include <QCoreApplication>

#include <cmath>
#include <cstring>
#include <utility>

namespace {

QSize truncatedSize(const QRectF& rect)
{
    return QSize(static_cast<int>(std::trunc(rect.width())), static_cast<int>(std::trunc(rect.height())));
}

// A copy of `source` at `size`, nearest pixel (Qt's fast transformation).
QImage fastScaled(const QImage& source, const QSize& size)
{
    if (source.isNull() || size.isEmpty())
        return {};
    QImage scaled(size, QImage::Format_RGB32);
    FrameCanvas canvas(scaled);
    canvas.drawScaled(canvas.rect(), source, scenemix::tuning::kPreviewScaleFilter);
    return scaled;
}

} // namespace

CMCameraLayer::CMCameraLayer(LayerFeeds* feeds, int alpha) : m_feeds(feeds), m_picture(Picture{alpha, QImage(), 0})
{
    // Without feeds the layer still keeps its record and opacity, but gets no frames and sends no
    // camera requests.
    if (m_feeds) {
        m_feeds->sigCameraFrame.connect(this, &CMCameraLayer::onCameraData);
        m_feeds->sigCameraStatus.connect(this, &CMCameraLayer::onCamOpenStatus);
    }
}

CMCameraLayer::~CMCameraLayer()
{
    // Waits for a running onCameraData; none starts afterwards.
    disconnect_all();
}

void CMCameraLayer::bindItem(LayerItemBinding* item)
{
    CMBasicLayer::bindItem(item);
    QObject* object = item ? item->itemObject() : nullptr;
    if (!object)
        return;
    connect(object, SIGNAL(sigResized(QRectF)), this, SLOT(onResized(QRectF)), Qt::UniqueConnection);
    connect(object, SIGNAL(sigAlphaChanged(int)), this, SLOT(onAlphaChanged(int)), Qt::UniqueConnection);
    connect(object, SIGNAL(sigCameraParamChanged(CameraParam)), this, SLOT(onCameraParamChanged(CameraParam)), Qt::UniqueConnection);
    connect(object, SIGNAL(sigKeyColorParamChanged(CameraParam)), this, SLOT(onKeyColorParamChanged(CameraParam)), Qt::UniqueConnection);
}

void CMCameraLayer::markDeleted()
{
    // The item is detached first, so a frame event or camera status arriving later finds none in
    // updateItem.
    CMBasicLayer::markDeleted();
    if (m_feeds)
        m_feeds->requestStopCamera();
    m_shown = QImage();
}

bool CMCameraLayer::save(const QString& prefix, Settings& store) const
{
    store.setValue(QStringLiteral("%1/type").arg(prefix), QString::number(TypeCamera));
    store.setValue(QStringLiteral("%1/alpha").arg(prefix), QString::number(alpha()));
    store.setValue(QStringLiteral("%1/device").arg(prefix), QString::fromStdWString(m_param.device));
    store.setValue(QStringLiteral("%1/devicewidth").arg(prefix), QString::number(m_param.deviceWidth));
    store.setValue(QStringLiteral("%1/deviceheight").arg(prefix), QString::number(m_param.deviceHeight));
    // Numbers are stored as decimal text, so the default key colour 0x00FF00 is written as 65280.
    store.setValue(QStringLiteral("%1/keyColor").arg(prefix), QString::number(m_param.keyColor));
    store.setValue(QStringLiteral("%1/sensitivity").arg(prefix), QString::number(m_param.sensitivity, 'g'));
    store.setValue(QStringLiteral("%1/blend").arg(prefix), QString::number(m_param.blend, 'g'));
    return CMBasicLayer::save(prefix, store);
}

int CMCameraLayer::alpha() const
{
    return m_picture.lock()->alpha;
}

void CMCameraLayer::setAlpha(int alpha)
{
    auto picture = m_picture.lock();
    // Comparing and storing happen under one lock, and a change is noted only when the value
    // differs.
    if (picture->alpha != alpha)
        noteChange();
    picture->alpha = alpha;
}

void CMCameraLayer::onAlphaChanged(int alpha)
{
    setAlpha(alpha);
}

void CMCameraLayer::onCameraData(const char* data, unsigned size, int width, int height, unsigned long)
{
    if (!data || width <= 0 || height <= 0)
        return;
    // Computed in 64 bits because large sizes overflow 32: 40000 x 30000 pixels need 4,800,000,000
    // bytes. A 1280 x 720 frame needs 3,686,400.
    const uint64_t pictureBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    if (size > pictureBytes)
        return;  // more data than a picture of that size holds
    const QSize frameSize(width, height);
    // A buffer still shared with another image is replaced, since writing to it would first copy
    // its old pixels.
    if (m_captureBuffer.size() != frameSize || !m_captureBuffer.isDetached())
        m_captureBuffer = QImage(frameSize, QImage::Format_RGB32);
    if (m_captureBuffer.isNull())
        return;
    uint8_t* bits = m_captureBuffer.bits();
    // Rows of 32-bit pixels have no padding, so a single copy fills the image.
    std::memcpy(bits, data, size);
    // The buffer is reused, so a short frame would otherwise end in old pixels. With 3,000,000
    // bytes for 1280 x 720, the last 686,400 are zeroed, which shows as black.
    if (size < pictureBytes)
        std::memset(bits + size, 0, pictureBytes - size);

    QImage latest;
    {
        auto picture = m_picture.lock();
        // The swap keeps the lock short, as no pixels are copied. The former latest picture
        // becomes the buffer for the next frame, and the new serial tells paint that its scaled
        // copy is out of date.
        std::swap(picture->latest, m_captureBuffer);
        ++picture->latestSerial;
        // Shared, not copied: it is scaled for the preview outside the lock.
        latest = picture->latest;
    }
    const QSize previewTarget = truncatedSize(geometry());
    if (!isPreviewing() || previewTarget.isEmpty())
        return;
    QImage picture = m_preview.takeBuffer(previewTarget);
    FrameCanvas canvas(picture);
    canvas.drawScaled(canvas.rect(), latest, scenemix::tuning::kPreviewScaleFilter);
    // The item is not touched here. The posted event leads to event(), which takes the picture and
    // updates the item.
    if (m_preview.publish(std::move(picture)))
        crossthreadevent::post(this, new UpdateCameraEvent);
}

void CMCameraLayer::paint(FrameCanvas& canvas, double sx, double sy)
{
    const std::optional<QRect> placed = placeOnCanvasIfVisible(sx, sy);
    if (!placed)
        return;
    const QRect rect = *placed;
    QRect visible;
    int alpha = 0;
    {
        const auto picture = m_picture.lock();
        alpha = picture->alpha;
        if (picture->latest.isNull() || rect.isEmpty())
            return;
        // Without a camera request the latest picture is drawn at its own size from the
        // rectangle's corner.
        if (!isCameraRequested()) {
            canvas.drawOpaque(rect.topLeft(), picture->latest, alpha);
            return;
        }
        // Scaled once per camera frame, not once per composition, and only
        // the part on the canvas.
        visible = rect.intersected(canvas.rect());
        if (visible.isEmpty())
            return;
        if (m_scaledSerial != picture->latestSerial || m_scaledRect != rect || m_scaledVisible != visible) {
            if (m_scaled.size() != visible.size())
                m_scaled = QImage(visible.size(), QImage::Format_RGB32);
            if (m_scaled.isNull())
                return;
            // The whole rectangle is shifted so that its visible part starts at 0,0, which keeps
            // the scale right when the layer is cut off. A 400 x 300 layer at -100,50 has 300 x
            // 300 visible and is drawn at -100,0 in the copy.
            FrameCanvas scaled(m_scaled);
            scaled.drawScaled(rect.translated(-visible.topLeft()), picture->latest,
                              scenemix::tuning::kCanvasScaleFilter);
            m_scaledSerial = picture->latestSerial;
            m_scaledRect = rect;
            m_scaledVisible = visible;
        }
    }
    // The lock is released by now. The scaled copy belongs to paint alone, so a new frame can
    // arrive while it is drawn.
    canvas.drawOpaque(visible.topLeft(), m_scaled, alpha);
}

bool CMCameraLayer::event(QEvent* event)
{
    crossthreadevent::received(event);
    if (event->type() != UpdateCameraEvent::eventType())
        return CMBasicLayer::event(event);
    // The new picture becomes the shown one, and the one it replaces goes back for reuse.
    m_preview.recycle(std::exchange(m_shown, m_preview.take()));
    updateItem();
    return true;
}

void CMCameraLayer::updateItem()
{
    LayerItemBinding* bound = item();
    if (!bound)
        return;
    // While the camera is closed the picture is dropped, so a late frame event cannot bring it
    // back. The item then gets a null picture and shows its no-camera picture.
    if (!m_cameraOpen)
        m_shown = QImage();
    bound->setPicture(m_shown);
}

void CMCameraLayer::onCamOpenStatus(bool opened)
{
    m_cameraOpen = opened;
    updateItem();
}

void CMCameraLayer::onResized(QRectF rc)
{
    onGeometryChanged(rc);
    // Scales the latest frame at once instead of waiting for the next one. The lock lasts to the
    // end of the statement, so the frame is not swapped out during scaling.
    if (isCameraRequested())
        m_shown = fastScaled(m_picture.lock()->latest, truncatedSize(rc));
    updateItem();
}

void CMCameraLayer::requestStart(const CameraParam& param)
{
    if (param.device.empty() || param.deviceWidth < 1 || param.deviceHeight < 1)
        return;
    // Set before the request goes out, so that paint already scales to the layer when the first
    // frame comes.
    m_requested.store(true, std::memory_order_release);
    if (m_feeds)
        m_feeds->requestStartCamera(param, param.deviceWidth, param.deviceHeight, param.deviceWidth,
                                    param.deviceHeight, false);
}

// Stores the record, stops the running camera and then starts the new one. An empty device name or
// a zero side leaves the camera stopped.
void CMCameraLayer::restartCamera(const CameraParam& param)
{
    m_param = param;
    if (m_feeds)
        m_feeds->requestStopCamera();
    m_shown = QImage();
    if (!param.device.empty() && param.deviceWidth != 0 && param.deviceHeight != 0)
        requestStart(param);
}

void CMCameraLayer::setCameraParam(const CameraParam& param)
{
    // Must come before the item is told, because the item announces the record back to
    // onCameraParamChanged. With the camera open, the record then matches and that slot returns
    // without a restart of its own.
    m_param = param;
    if (LayerItemBinding* bound = item())
        bound->setCameraParam(param);
    restartCamera(param);
}

void CMCameraLayer::onCameraParamChanged(CameraParam param)
{
    // An open camera with the same device and size keeps running. If it is not open, choosing the
    // same one again tries to start it.
    if (m_cameraOpen && param.device == m_param.device && param.deviceWidth == m_param.deviceWidth &&
        param.deviceHeight == m_param.deviceHeight)
        return;
    noteChange();
    restartCamera(param);
}

void CMCameraLayer::onKeyColorParamChanged(CameraParam param)
{
    // Only the record changes here, so the camera keeps running.
    noteChange();
    m_param = param;
}

void CMCameraLayer::setBand(bool shown)
{
    LayerItemBinding* bound = item();
    if (shown) {
        // Showing reaches the item only on a change, while hiding is passed on each time. The
        // state is kept even when no item is bound.
        if (!m_bandShown) {
            m_bandShown = true;
            if (bound)
                bound->showTitleBand();
        }
        return;
    }
    m_bandShown = false;
    if (bound)
        bound->hideTitleBand();
}
