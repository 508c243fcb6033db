/*
 * Keeps the game layer's opacity and turns desktop frames into pictures for its preview item.
 * While the preview is on, onVideoData scales a frame into a buffer from m_preview, publishes it
 * and posts an UpdateEvent; event then takes the picture, gives it to the item and recycles the
 * one shown before. drawState is a separate path that reads placement and opacity and touches no
 * picture.
 */
#include "cmgamepiclayer.h"

#include "crossthreadevent.h"
#include "framecanvas.h"
#include "layeritembinding.h"
#include "logger.h"
#include "scenemixtuning.h"
#include "settings.h"
#include "updateevent.h"

#include <QCoreApplication>

#include <cmath>
#include <utility>

CMGamepicLayer::CMGamepicLayer(LayerFeeds* feeds)
{
    if (feeds)
        feeds->sigDesktopFrame.connect(this, &CMGamepicLayer::onVideoData);
}

CMGamepicLayer::~CMGamepicLayer()
{
    // Waits for a running onVideoData; none starts afterwards.
    disconnect_all();
}

void CMGamepicLayer::bindItem(LayerItemBinding* item)
{
    CMBasicLayer::bindItem(item);
    // The unique connection keeps a second bind of the same item from delivering each opacity
    // change twice.
    if (item && item->itemObject())
        connect(item->itemObject(), SIGNAL(sigAlphaChanged(int)), this, SLOT(onAlphaChanged(int)), Qt::UniqueConnection);
}

void CMGamepicLayer::detachItem()
{
    CMBasicLayer::detachItem();
    m_shown = QImage();
}

bool CMGamepicLayer::save(const QString& prefix, Settings& store) const
{
    store.setValue(QStringLiteral("%1/type").arg(prefix), QString::number(TypeGame));
    store.setValue(QStringLiteral("%1/alpha").arg(prefix), QString::number(alpha()));
    return CMBasicLayer::save(prefix, store);
}

int CMGamepicLayer::alpha() const
{
    return *m_alpha.lock();
}

void CMGamepicLayer::setAlpha(int alpha)
{
    auto held = m_alpha.lock();
    if (*held != alpha)
        noteChange();
    *held = alpha;
}

void CMGamepicLayer::onAlphaChanged(int alpha)
{
    setAlpha(alpha);
}

CMGamepicLayer::DrawState CMGamepicLayer::drawState() const
{
    const auto [canvasRect, visible] = canvasRectAndVisibility();
    // Rectangle and visibility were read under one lock, opacity under another, so only the first
    // two surely belong to the same moment.
    return DrawState{canvasRect, visible, alpha()};
}

void CMGamepicLayer::onVideoData(const char* data, unsigned size, int width, int height, unsigned long)
{
    if (!isPreviewing())
        return;
    if (width <= 0 || height <= 0) {
        logWarning("CMGamepicLayer::onVideoData Video data has arrived, but video width and length is not arrived.");
        return;
    }
    const QRectF rect = geometry();
    // Fractions are dropped: 320.9 becomes 320, and a side below 1 becomes 0, for which no picture
    // is made.
    const QSize target(static_cast<int>(std::trunc(rect.width())), static_cast<int>(std::trunc(rect.height())));
    QImage picture;
    // Widened before multiplying so that large sizes cannot overflow int; 1920 x 1080 needs
    // 8294400 bytes.
    const uint64_t frameBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    // A frame shorter than its size says is not shown rather than read past its end.
    if (size > 0 && size >= frameBytes && target.width() > 0 && target.height() > 0) {
        picture = m_preview.takeBuffer(target);
        FrameCanvas canvas(picture);
        canvas.drawScaled(canvas.rect(), reinterpret_cast<const uint8_t*>(data), width * 4, width, height,
                          scenemix::tuning::kPreviewScaleFilter);
    }
    // A rejected frame leaves the picture null, and that is published too.
    if (m_preview.publish(std::move(picture)))
        crossthreadevent::post(this, new UpdateEvent);
}

bool CMGamepicLayer::event(QEvent* event)
{
    crossthreadevent::received(event);
    if (event->type() != UpdateEvent::eventType())
        return CMBasicLayer::event(event);
    QImage picture = m_preview.take();
    if (LayerItemBinding* bound = item()) {
        bound->setImage(picture);
        // The previous picture is free once the item shows the new one.
        m_preview.recycle(std::exchange(m_shown, std::move(picture)));
    } else {
        // Without an item nobody shows the picture, so its buffer goes straight back.
        m_preview.recycle(std::move(picture));
    }
    return true;
}
