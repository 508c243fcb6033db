/*
 * A push button assembled from child controls: a frame behind, and a content control holding a
 * label and an icon. Setters store their value in the private object or pass it to a part; those
 * that change what is shown call refresh, which picks the visible parts, applies the disabled look
 * and ends in relayout. Mouse events arrive at the button itself, while hovering is watched on the
 * frame through the event filter. The pressed and hovered states live in the frame alone, the
 * checked state in both the private object and the frame.
 */
#include "uibuttoncontrol.h"

#include "uibuttoncontrol_p.h"
#include "uiframecontrol.h"
#include "uiimagecontrol.h"
#include "uilabelcontrol.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneResizeEvent>
#include <QKeyEvent>
#include <QtMath>

// Built during static initialisation from the class name and the function that creates a button
// under a given parent.
TypeElement<UIControlCreator> UIButtonControl::s_creatorUIButtonControl(L"UIButtonControl",
                                                                        &UIButtonControl::creatorOfUIButtonControl);

namespace {

const QString kDefaultImage = QStringLiteral(":/theme/gui_normal_button.png");

// Fixed size and position together: the parts sit in the content control,
// which has no layout.
void place(UIControl* part, qreal x, qreal y, const QSizeF& size)
{
    part->setFixSize(size);
    part->setPos(x, y);
}

} // namespace

UIButtonControl::UIButtonControl(QGraphicsItem* parent, FrameDrawer::FrameType frameType)
    : UIControl(*new UIButtonControlPrivate, parent)
{
    init(frameType);
}

// For subclasses that bring their own private object derived from UIButtonControlPrivate; the
// parts are built the same way.
UIButtonControl::UIButtonControl(UIButtonControlPrivate& d, QGraphicsItem* parent, FrameDrawer::FrameType frameType)
    : UIControl(d, parent)
{
    init(frameType);
}

UIButtonControl::~UIButtonControl() = default;

void UIButtonControl::init(FrameDrawer::FrameType frameType)
{
    UIButtonControlPrivate* d = d_func();
    d->frame = new UIFrameControl(this);
    // Hover events go to the frame, not to the button, so the filter is what lets eventFilter see
    // them.
    d->frame->installEventFilter(this);
    d->frame->setAcceptHoverEvents(true);
    d->frame->setFrameType(frameType);
    d->frame->setDragFlag(NotDrag);
    d->frame->setImage(kDefaultImage);

    d->content = new UIControl(this);
    d->textLabel = new UILabelControl(d->content);
    // Label and icon lie over the frame. They take no hover, and no mouse buttons either, so that
    // a press on the text or the picture still counts as a press on the button.
    d->textLabel->setFocusPolicy(Qt::NoFocus);
    d->textLabel->setAcceptHoverEvents(false);
    d->textLabel->setAcceptedMouseButtons(Qt::NoButton);
    d->textLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    d->icon = new UIImageControl(d->content);
    d->icon->setAcceptHoverEvents(false);
    d->icon->setAcceptedMouseButtons(Qt::NoButton);
    d->icon->setFlag(ItemIgnoresParentOpacity, false);

    setAcceptedMouseButtons(Qt::LeftButton);
    setDragFlag(NotDrag);
    // Focus by Tab as well as by click, which keyPressEvent needs for Space and Return to work.
    setFocusPolicy(Qt::StrongFocus);
}

UIControl* UIButtonControl::creatorOfUIButtonControl(UIControl* parent)
{
    return new UIButtonControl(parent, FrameDrawer::NinePieces);
}

QString UIButtonControl::imagePath() const
{
    return d_func()->frame->imagePath();
}

void UIButtonControl::setImagePath(const QString& path)
{
    d_func()->frame->setImage(path);
}

QString UIButtonControl::text() const
{
    const UILabelControl* label = d_func()->textLabel;
    return label ? label->text() : QString();
}

void UIButtonControl::setText(const QString& text)
{
    // The text's width decides where label and icon go, so a new text needs a new layout.
    d_func()->textLabel->setText(text);
    refresh();
}

QString UIButtonControl::icon() const
{
    return d_func()->iconPath;
}

void UIButtonControl::setIcon(const QString& path)
{
    UIButtonControlPrivate* d = d_func();
    d->iconPath = path;
    d->icon->setPixmap(QPixmap(path));
    refresh();
    update();
}

void UIButtonControl::setIcon(const QPixmap& pixmap)
{
    d_func()->icon->setPixmap(pixmap);
    refresh();
    update();
}

QSizeF UIButtonControl::iconSize() const
{
    return d_func()->iconSize;
}

void UIButtonControl::setIconSize(const QSizeF& size)
{
    d_func()->iconSize = size;
    relayout(this->size());
}

QColor UIButtonControl::textColor() const
{
    return d_func()->textColor;
}

void UIButtonControl::setTextColor(const QColor& color)
{
    UIButtonControlPrivate* d = d_func();
    d->textColor = color;
    // While the button is disabled the colour is only stored; applyDisabledLook puts it on the
    // label once the button is enabled again.
    if (d->textLabel->textColor() != color && isEnabled())
        d->textLabel->setTextColor(color);
}

void UIButtonControl::setEnabled(bool enabled)
{
    const UIButtonControlPrivate* d = d_func();
    // Must come before applyDisabledLook, which reads isEnabled() to choose the colours.
    QGraphicsItem::setEnabled(enabled);
    d->frame->setHovered(false);
    d->frame->setEnable(enabled);
    applyDisabledLook();
}

bool UIButtonControl::acceptCursor() const
{
    return d_func()->acceptCursor;
}

void UIButtonControl::setAcceptCursor(bool on)
{
    d_func()->acceptCursor = on;
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool UIButtonControl::isChecked() const
{
    return d_func()->checked;
}

void UIButtonControl::setChecked(bool checked)
{
    UIButtonControlPrivate* d = d_func();
    // isChecked answers from this flag, but mouseMoveEvent reads the frame's as well, so both are
    // set together, here and in mouseReleaseEvent.
    d->checked = checked;
    d->frame->setChecked(checked);
}

qreal UIButtonControl::iconTextSpacing() const
{
    return d_func()->iconTextSpacing;
}

void UIButtonControl::setIconTextSpacing(qreal spacing)
{
    d_func()->iconTextSpacing = spacing;
}

QFont UIButtonControl::font() const
{
    return d_func()->textLabel->font();
}

void UIButtonControl::setFont(const QFont& font)
{
    QGraphicsWidget::setFont(font);
    d_func()->textLabel->setFont(font);
}

UIButtonControl::DisableStyle UIButtonControl::disableStyle() const
{
    return d_func()->disableStyle;
}

void UIButtonControl::setDisableStyle(DisableStyle style)
{
    UIButtonControlPrivate* d = d_func();
    if (style == d->disableStyle)
        return;
    d->disableStyle = style;
    // The style matters only to a disabled button; otherwise setEnabled(false) applies it later.
    if (!isEnabled())
        applyDisabledLook();
}

UIButtonControl::ButtonStyles UIButtonControl::buttonStyle() const
{
    return d_func()->buttonStyle;
}

void UIButtonControl::setButtonStyle(ButtonStyles style)
{
    d_func()->buttonStyle = style;
    refresh();
    update();
}

QMargins UIButtonControl::spaceMargins() const
{
    return d_func()->spaceMargins;
}

void UIButtonControl::setSpaceMargins(const QMargins& margins)
{
    d_func()->spaceMargins = margins;
    refresh();
}

int UIButtonControl::fontSize() const
{
    return d_func()->textLabel->fontSize();
}

void UIButtonControl::setFontSize(int pixelSize)
{
    d_func()->textLabel->setFontSize(pixelSize);
}

bool UIButtonControl::pressed() const
{
    return d_func()->frame->isPressed();
}

void UIButtonControl::setPressed(bool pressed)
{
    d_func()->frame->setPressed(pressed);
}

bool UIButtonControl::hovered() const
{
    return d_func()->frame->isHovered();
}

void UIButtonControl::setHovered(bool hovered)
{
    d_func()->frame->setHovered(hovered);
}

void UIButtonControl::setBackgroundEnable(bool enable)
{
    d_func()->frame->setEnable(enable);
}

void UIButtonControl::setFrameType(FrameDrawer::FrameType type)
{
    d_func()->frame->setFrameType(type);
}

void UIButtonControl::refresh()
{
    const UIButtonControlPrivate* d = d_func();
    const ButtonStyles style = d->buttonStyle;
    // The first matching style wins: icon only, then text only, then the two combined ones. With
    // none of these set, both parts keep their present visibility. relayout tests in the same
    // order, and the two must stay in step.
    if (style & ButtonIconOnly) {
        d->icon->show();
        d->textLabel->hide();
    } else if (style & ButtonTextOnly) {
        d->icon->hide();
        d->textLabel->show();
    } else if (style & (ButtonTextBesideIcon | ButtonTextUnderIcon)) {
        d->icon->show();
        d->textLabel->show();
    }
    applyDisabledLook();
    relayout(size());
}

// Takes the size as an argument so that resizeEvent can pass the new one from its event. Parts are
// placed in the content control's coordinates, so the margins count only once.
void UIButtonControl::relayout(const QSizeF& size)
{
    const UIButtonControlPrivate* d = d_func();
    const QMargins& m = d->spaceMargins;
    // A 100 by 30 button with margins of 10 left and right and 5 above and below leaves content of
    // 80 by 20 at (10, 5).
    const QRectF content = QRectF(QPointF(0, 0), size).adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    d->content->setGeometry(content);
    const qreal cw = content.width();
    const qreal ch = content.height();
    const ButtonStyles style = d->buttonStyle;
    if (style & ButtonIconOnly) {
        place(d->icon, 0, 0, content.size());
        return;
    }
    if (style & ButtonTextOnly) {
        place(d->textLabel, 0, 0, content.size());
        return;
    }

    const QFontMetricsF metrics(d->textLabel->font());
    const qreal h = metrics.height();
    // Rounded up, so the label is never narrower than its text.
    const qreal w = qCeil(metrics.horizontalAdvance(d->textLabel->text()));
    const QSizeF iconSize = d->iconSize;
    const qreal spacing = d->iconTextSpacing;
    if (style & ButtonTextBesideIcon) {
        const int total = int(w + spacing + iconSize.width());
        // Content 100 by 30, icon 16 by 16, spacing 4, text 40 by 14: total is 60 and x is 20, so
        // the icon goes to (20, 7) and the label to (40, 8). If the pair is wider than the
        // content, x stays 0 and the surplus runs out on the right, keeping the icon in view.
        const int x = int(qMax<qreal>(0, (cw - total) / 2));
        place(d->icon, x, int(qMax<qreal>(0, (ch - iconSize.height()) / 2)), iconSize);
        place(d->textLabel, int(iconSize.width() + x + spacing), int(qMax<qreal>(0, (ch - h) / 2)), QSizeF(w, h));
    } else if (style & ButtonTextUnderIcon) {
        // The icon above the text, both centred, the pair centred vertically.
        const int top = int(qMax<qreal>(0, (ch - (iconSize.height() + spacing + h)) / 2));
        // Content 80 by 60, icon 32 by 32, spacing 4, text 40 by 14: the pair is 50 high, so top
        // is 5, the icon goes to (24, 5) and the label to (20, 41).
        place(d->icon, int(qMax<qreal>(0, (cw - iconSize.width()) / 2)), top, iconSize);
        place(d->textLabel, int(qMax<qreal>(0, (cw - w) / 2)), int(top + iconSize.height() + spacing), QSizeF(w, h));
    }
}

void UIButtonControl::applyDisabledLook()
{
    const UIButtonControlPrivate* d = d_func();
    // GrayText governs the label only; the icon gets the grey effect colour whenever the button is
    // disabled.
    const bool grey = !isEnabled() && (d->disableStyle & GrayText);
    d->textLabel->setTextColor(grey ? QColor(Qt::gray) : d->textColor);
    d->icon->setEffectColor(isEnabled() ? QColor(Qt::transparent) : QColor(Qt::gray));
}

bool UIButtonControl::eventFilter(QObject* watched, QEvent* event)
{
    const UIButtonControlPrivate* d = d_func();
    if (watched == d->frame) {
        if (event->type() == QEvent::GraphicsSceneHoverEnter) {
            const auto* hover = static_cast<QGraphicsSceneHoverEvent*>(event);
            // The position comes in the frame's coordinates and is mapped to the button's, as
            // listeners know only the button. The signal goes out before the hovered state
            // changes.
            Q_EMIT hoverEnter(mapFromItem(d->frame, hover->pos()));
            d->frame->setHovered(true);
        } else if (event->type() == QEvent::GraphicsSceneHoverLeave) {
            const auto* hover = static_cast<QGraphicsSceneHoverEvent*>(event);
            Q_EMIT hoverLeave(mapFromItem(d->frame, hover->pos()));
            d->frame->setHovered(false);
        }
    }
    // The event is not swallowed here, so the frame can still handle it unless the base filter
    // stops it.
    return UIControl::eventFilter(watched, event);
}

void UIButtonControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    // The frame fills the whole button; the margins apply only to the content.
    d_func()->frame->setGeometry(QRectF(QPointF(0, 0), event->newSize()));
    relayout(event->newSize());
}

void UIButtonControl::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Keys act only while the button is enabled and can hold focus; the rest go to the base class.
    if ((flags() & ItemIsFocusable) && focusPolicy() != Qt::NoFocus
        && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && isEnabled()) {
        Q_EMIT clicked();
        return;
    }
    UIControl::keyPressEvent(event);
}

void UIButtonControl::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        UIControl::mousePressEvent(event);
        return;
    }
    d_func()->frame->setPressed(true);
    Q_EMIT pressed(event->pos());
    // Accepting makes the button the mouse grabber, so the moves and the release reach it even
    // when the cursor has left it.
    event->accept();
}

void UIButtonControl::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    const UIButtonControlPrivate* d = d_func();
    // A checkable button that is checked keeps its look when the held mouse is dragged out. Others
    // lose the pressed look outside and regain it on the way back in.
    const bool keepsLook = (d->buttonStyle & ButtonCheckable) && d->checked;
    if (rect().contains(event->pos())) {
        if (!d->frame->isPressed())
            d->frame->setPressed(true);
    } else if (d->frame->isPressed()) {
        if (!keepsLook)
            d->frame->setPressed(false);
    } else if (d->frame->isChecked() && !keepsLook) {
        d->frame->setChecked(false);
    }
}

void UIButtonControl::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    UIButtonControlPrivate* d = d_func();
    Q_EMIT released(event->pos());
    // Whatever happened, the button is no longer held.
    d->frame->setPressed(false);
    // Letting go outside the button cancels the click: released has been emitted, but the checked
    // state stays and clicked is not sent.
    if (!rect().contains(event->pos()))
        return;
    if (d->buttonStyle & ButtonCheckable) {
        // Toggled before clicked is emitted, so a slot reads the new state: an unchecked button
        // already answers true from isChecked().
        d->checked = !d->checked;
        d->frame->setChecked(d->checked);
    }
    Q_EMIT clicked();
}
