/*
 * Shows an icon that a timer turns step by step, with a caption under it. The upright picture is
 * kept apart from the turned one, and each tick draws a fresh turned copy from the upright one, so
 * smoothing losses do not add up over the turns. setPicture is the way in for a new picture and
 * resets both copies. The timer comes from a clock that setClock can exchange, and the constructor
 * starts it on Qt's clock. Places are worked out in relayout, after a resize or a new icon size.
 */
#include "uiloadingcontrol.h"

#include "uiclock.h"
#include "uicontrol_p.h"
#include "uiimagecontrol.h"
#include "uilabelcontrol.h"

#include <QGraphicsSceneResizeEvent>
#include <QPainter>
#include <QTransform>

TypeElement<UIControlCreator> UILoadingControl::s_creatorUILoadingControl(
    L"UILoadingControl", &UILoadingControl::creatorOfUILoadingControl);

namespace {

const QString kDefaultIcon = QStringLiteral(":/theme/gui_loading_icon.png");
constexpr QSize kDefaultIconSize(64, 64);
// A full round of 31 ticks takes 31 x 80 = 2480 ms.
constexpr int kTickMs = 80;
// Steps 0 to 30: one turn takes 31 ticks, the upright picture showing on
// two of them (30 and 0).
constexpr unsigned int kLastStep = 30;
constexpr int kCaptionPixelSize = 12;
constexpr int kCaptionHeight = 14;
constexpr int kCaptionGap = 6;
const QColor kIconEffectColor(255, 111, 28, 255);

QPixmap scaledTo(const QPixmap& picture, const QSize& size)
{
    // Keeps the aspect ratio, so the result may be smaller than asked: 100 x 50 scaled to 64 x 64
    // becomes 64 x 32. A null pixmap, as from a file that did not load, is handed back because
    // scaling it would only log a warning.
    return picture.isNull() ? picture : picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

class UILoadingControlPrivate : public UIControlPrivate {
public:
    UILabelControl* caption = nullptr;
    UIImageControl* icon = nullptr;
    QSize iconSize = kDefaultIconSize;
    QPixmap picture;  // upright
    QPixmap turned;   // the picture at the current step, as given to the icon
    QString iconPath = kDefaultIcon;
    std::unique_ptr<UITimer> timer;
    unsigned int step = 0;
};

UILoadingControl::UILoadingControl(QGraphicsItem* parent)
    : UIControl(*new UILoadingControlPrivate, parent)
{
    UILoadingControlPrivate* d = d_func();
    d->caption = new UILabelControl(this);
    d->caption->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    d->caption->setFontSize(kCaptionPixelSize);
    d->icon = new UIImageControl(this);
    d->icon->setScaleFlag(UIImageControl::ScaleKeepRatio);
    d->caption->setText(tr("loading..."));
    // Needs the icon control created above, as setPicture hands the pixmap to it.
    setPicture(scaledTo(QPixmap(d->iconPath), d->iconSize));
    d->icon->setEffectColor(kIconEffectColor);
    setClock(qtClock());
}

UILoadingControl::~UILoadingControl() = default;

UIControl* UILoadingControl::creatorOfUILoadingControl(UIControl* parent)
{
    return new UILoadingControl(parent);
}

QSize UILoadingControl::iconSize() const
{
    return d_func()->iconSize;
}

void UILoadingControl::setIconSize(const QSize& size)
{
    UILoadingControlPrivate* d = d_func();
    d->iconSize = size;
    // From the file rather than the shown picture, so that growing it
    // again stays sharp.
    setPicture(scaledTo(QPixmap(d->iconPath), size));
    // The icon's place depends on its size, so both children are placed anew although the control
    // itself did not change.
    relayout(this->size());
}

QString UILoadingControl::iconPath() const
{
    return d_func()->iconPath;
}

void UILoadingControl::setIconPath(const QString& path)
{
    UILoadingControlPrivate* d = d_func();
    d->iconPath = path;
    setPicture(QPixmap(path));
}

QString UILoadingControl::text() const
{
    return d_func()->caption->text();
}

void UILoadingControl::setText(const QString& text)
{
    d_func()->caption->setText(text);
}

QColor UILoadingControl::textColor() const
{
    return d_func()->caption->textColor();
}

void UILoadingControl::setTextColor(const QColor& color)
{
    d_func()->caption->setTextColor(color);
}

QColor UILoadingControl::iconEffectColor() const
{
    return d_func()->icon->effectColor();
}

void UILoadingControl::setIconEffectColor(const QColor& color)
{
    d_func()->icon->setEffectColor(color);
}

QPixmap UILoadingControl::currentPicture() const
{
    return d_func()->turned;
}

// Leaves the step alone: the new picture shows upright until the next tick, which goes on from the
// current angle.
void UILoadingControl::setPicture(const QPixmap& picture)
{
    UILoadingControlPrivate* d = d_func();
    d->picture = picture;
    d->turned = picture;
    d->icon->setPixmap(picture);
}

unsigned int UILoadingControl::step() const
{
    return d_func()->step;
}

void UILoadingControl::setClock(UIClock& clock)
{
    UILoadingControlPrivate* d = d_func();
    // It always turns.
    d->timer = clock.makeTimer(this, kTickMs, true, [this] { on_loadingTimer_timeout(); });
    d->timer->start();
}

// Draws the current step first and counts up afterwards. With no picture the step still advances,
// but the icon is left untouched.
void UILoadingControl::on_loadingTimer_timeout()
{
    UILoadingControlPrivate* d = d_func();
    // Checked before the angle is worked out, so the turn never goes beyond 360 degrees.
    if (d->step > kLastStep)
        d->step = 0;
    if (!d->picture.isNull()) {
        QPixmap turned(d->picture.size());
        // A new pixmap has undefined content, and the turned picture does not cover its corners.
        turned.fill(Qt::transparent);
        QPainter painter(&turned);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const QPointF centre(d->picture.width() / 2.0, d->picture.height() / 2.0);
        QTransform transform;
        // Qt applies these to a point in reverse order: the centre moves to the origin, the turn
        // happens there, and the centre moves back. Without the two shifts the picture would swing
        // round its top left corner.
        transform.translate(centre.x(), centre.y());
        // Each step adds 360 / 30 = 12 degrees; step 5 gives 60 and step 15 gives 180.
        transform.rotate(360.0 * d->step / kLastStep);
        transform.translate(-centre.x(), -centre.y());
        painter.setTransform(transform);
        painter.drawPixmap(0, 0, d->picture);
        // The painter has to let go of the pixmap before it is copied into the record and the
        // icon.
        painter.end();
        d->turned = turned;
        d->icon->setPixmap(turned);
    }
    ++d->step;
}

void UILoadingControl::relayout(const QSizeF& size)
{
    UILoadingControlPrivate* d = d_func();
    const int width = int(size.width());
    const int height = int(size.height());
    const int iconWidth = d->iconSize.width();
    const int iconHeight = d->iconSize.height();
    // Puts the icon's lower edge at half the height, with the caption following below. For a
    // height of 200 and an icon of 64 this is 68 - 32 = 36, so the icon ends at 100 and the
    // caption starts at 106.
    const int iconY = (height - iconHeight) / 2 - iconHeight / 2;
    d->icon->setGeometry(QRectF((width - iconWidth) / 2, iconY, iconWidth, iconHeight));
    d->caption->setGeometry(QRectF(0, iconHeight + iconY + kCaptionGap, width, kCaptionHeight));
}

void UILoadingControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    relayout(event->newSize());
}
