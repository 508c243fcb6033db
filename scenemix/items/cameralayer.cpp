/*
 * Shows a camera's current picture, or a placeholder while there is none, unscaled and centred in
 * the layer. Camera parameters pass through relayoutFor, which fits the rectangle to the device's
 * aspect ratio before the parameters are stored and announced. The title band is a strip of extra
 * height that paint fills with the layer's name. Delayed timers repaint the surrounding items
 * after a relayout or a finished resize.
 */
#include "cameralayer.h"

#include "basiclayer_p.h"
#include "layermenu.h"
#include "scenegeometry.h"
#include "scenemixtuning.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

const QColor kNoCameraBackground(70, 69, 69, 255);

} // namespace

class CameraLayerPrivate : public BasicLayerPrivate {
public:
    int alpha = 100;
    CameraParam param;
    // Either the last picture set or a copy of noCamera, so paint needs no case for a missing
    // picture.
    QPixmap shown;
    QPixmap noCamera{QStringLiteral(":/theme/preview/no_camera_data.png")};
    bool bandShown = false;
};

CameraLayer::CameraLayer(QGraphicsItem* parent, PreviewCenterData* center)
    : BasicLayer(*new CameraLayerPrivate, parent, center)
{
    CameraLayerPrivate* d = d_func();
    d->shown = d->noCamera;
    setBackgroundColor(kNoCameraBackground);
    connect(menu(), &LayerMenu::sigEditTriggered, this, &CameraLayer::onEdit);
    connect(menu(), &LayerMenu::sigDeleteTriggered, this, &CameraLayer::onDelete);
    // The layer listens to its own signal, so the base class's drags and fit operations also lead
    // to the delayed repaint.
    connect(this, &BasicLayer::sigResizedOk, this, &CameraLayer::on_sigResizedOk);
}

CameraLayer::~CameraLayer() = default;

void CameraLayer::showMenu()
{
    menu()->popupMenu();
}

int CameraLayer::alpha() const
{
    return d_func()->alpha;
}

// The value is a percentage and is not limited here; paint treats 100 and above as opaque.
void CameraLayer::setAlpha(int alpha)
{
    d_func()->alpha = alpha;
    Q_EMIT sigAlphaChanged(alpha);
}

const CameraParam& CameraLayer::cameraParam() const
{
    return d_func()->param;
}

// A layer without a size yet is not laid out, only given the parameters. The layout comes before
// the signal, so listeners find the new geometry in place.
void CameraLayer::setCameraParam(const CameraParam& param)
{
    if (size().width() != 0.0 && size().height() != 0.0)
        relayoutFor(param.deviceWidth, param.deviceHeight);
    d_func()->param = param;
    Q_EMIT sigCameraParamChanged(param);
}

// Unlike setCameraParam, lays the layer out even when it has no size yet.
void CameraLayer::on_CameraParamChanged(CameraParam param)
{
    relayoutFor(param.deviceWidth, param.deviceHeight);
    d_func()->param = param;
    Q_EMIT sigCameraParamChanged(param);
}

void CameraLayer::relayoutFor(int w, int h)
{
    const QGraphicsItem* parent = parentItem();
    const QSizeF bound = parent ? parent->boundingRect().size() : QSizeF();
    const QRectF rect = scenegeometry::fitToSourceAspect(geometry(), bound, QSize(w, h));
    setGeometry(rect);
    Q_EMIT sigResized(rect);
    // A device size of zero keeps the old ratio and avoids a division by zero; 1280 by 720 gives
    // about 1.78.
    if (w != 0 && h != 0)
        setAspectRatio(static_cast<double>(w) / h);
    // The layer is the timer's context object, so the call is dropped if the layer is deleted
    // first.
    QTimer::singleShot(scenemix::tuning::kCameraRepaintDelayMs, this, &CameraLayer::on_timer_update);
    update();
}

// A null image becomes a null pixmap, which selects the placeholder in the other overload.
void CameraLayer::setPicture(const QImage& picture)
{
    setPicture(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

void CameraLayer::setPicture(const QPixmap& picture)
{
    CameraLayerPrivate* d = d_func();
    if (picture.isNull()) {
        d->shown = d->noCamera;
        setBackgroundColor(kNoCameraBackground);
    } else {
        d->shown = picture;
        // Fully transparent, so the placeholder's grey does not show around a picture smaller than
        // the layer.
        setBackgroundColor(QColor(0, 0, 0, 0));
    }
    update();
}

QPixmap CameraLayer::shownPicture() const
{
    return d_func()->shown;
}

double CameraLayer::bandHeight() const
{
    return scenemix::tuning::kCameraBandHeight * previewScale();
}

// The flag keeps a second call from adding the band again. At height 300 with a band of 30, a
// height of 330 is requested. The lower limit of zero matters because a negative value must not be
// converted to unsigned.
void CameraLayer::showTitleBand()
{
    CameraLayerPrivate* d = d_func();
    if (d->bandShown)
        return;
    fitToHeight(static_cast<unsigned>(std::max(0.0, std::trunc(size().height() + bandHeight()))));
    d->bandShown = true;
}

void CameraLayer::hideTitleBand()
{
    fitToHeight(static_cast<unsigned>(std::max(0.0, std::trunc(size().height() - bandHeight()))));
    d_func()->bandShown = false;
}

bool CameraLayer::isTitleBandShown() const
{
    return d_func()->bandShown;
}

void CameraLayer::onEdit()
{
    Q_EMIT editLayer(this);
}

void CameraLayer::onDelete()
{
    Q_EMIT needToBeDelete(this);
}

void CameraLayer::on_alphaChanged(int alpha)
{
    setAlpha(alpha);
}

void CameraLayer::on_sigResizedOk(QRectF)
{
    QTimer::singleShot(scenemix::tuning::kCameraRepaintDelayMs, this, &CameraLayer::on_timer_update);
}

void CameraLayer::on_timer_update()
{
    // The container and its host, once the new picture has reached the item.
    if (QGraphicsItem* parent = parentItem()) {
        if (QGraphicsItem* grandparent = parent->parentItem(); grandparent && grandparent->isWidget())
            grandparent->update();
        if (parent->isWidget())
            parent->update();
    }
}

// The opacity lies between save and restore, so the selection frame drawn at the end stays fully
// opaque.
void CameraLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    const CameraLayerPrivate* d = d_func();
    painter->save();
    if (d->alpha < 100 && !isLayerMoving())
        painter->setOpacity(d->alpha / 100.0);
    // A picture 300 wide in a layer 400 wide starts at 50; a wider picture gives a negative start
    // and is centred all the same.
    const double x = (width() - d->shown.width()) * 0.5;
    if (!d->bandShown) {
        painter->drawPixmap(QPointF(x, (height() - d->shown.height()) * 0.5), d->shown);
    } else {
        const double s = previewScale();
        const double band = scenemix::tuning::kCameraBandHeight * s;
        painter->drawPixmap(QPointF(x, 1 + std::trunc(band)), d->shown);
        // Filled after the picture is drawn, so the band covers whatever reaches into it.
        painter->fillRect(QRectF(0, 0, width(), band), Qt::black);
        painter->setPen(Qt::white);
        QFont font(QStringLiteral("微软雅黑"));
        // The label shrinks with the preview only down to this minimum, so a small preview keeps
        // it legible.
        const int points = std::max(scenemix::tuning::kCameraBandMinLabelPoints,
                                    static_cast<int>(std::trunc(scenemix::tuning::kCameraBandLabelPoints * s)));
        font.setPointSize(points);
        painter->setFont(font);
        // The point is the text's baseline, one pixel above the band's lower edge; the font size
        // doubles as the left indent.
        painter->drawText(QPointF(points, std::trunc(band - 1.0)), name());
    }
    painter->restore();
    BasicLayer::paint(painter, option, widget);
}
