/*
 * Picks one of five picture paths from the control's flags and paints it over the whole control.
 * setImage fills the paths, either from one strip or from separate files, and leaves a path empty
 * where a state has no picture. The flag setters only store and request a repaint; the choice is
 * made anew in paint through stateIndex, which looks at both the flags and the empty paths. The
 * chosen index also goes to the drawer, because in a strip the states share one path.
 */
#include "uiframecontrol.h"

#include "frameimage.h"
#include "uiframecontrol_p.h"

#include <QPainter>
#include <QPixmap>
#include <QStyleOptionGraphicsItem>

TypeElement<UIControlCreator> UIFrameControl::s_creatorUIFrameControl(L"UIFrameControl",
                                                                      &UIFrameControl::creatorOfUIFrameControl);

UIFrameControl::UIFrameControl(QGraphicsItem* parent)
    : UIControl(*new UIFrameControlPrivate, parent)
{
    init();
}

UIFrameControl::UIFrameControl(const QString& image, FrameDrawer::FrameType type, QGraphicsItem* parent)
    : UIFrameControl(parent)
{
    d_func()->frameType = type;
    setImage(image);
}

UIFrameControl::UIFrameControl(UIFrameControlPrivate& d, QGraphicsItem* parent)
    : UIControl(d, parent)
{
    init();
}

UIFrameControl::~UIFrameControl() = default;

void UIFrameControl::init()
{
    setFocusPolicy(Qt::NoFocus);
}

UIControl* UIFrameControl::creatorOfUIFrameControl(UIControl* parent)
{
    return new UIFrameControl(parent);
}

void UIFrameControl::setImage(const QString& image)
{
    if (!image.isEmpty() && !image.contains(QLatin1Char('|'))) {
        // One strip: each state that has a sub-frame of its own shows it.
        UIFrameControlPrivate* d = d_func();
        // A pixmap that fails to load has no sub-frames, so every path ends up empty. A strip of
        // three gives normal, hover and pressed the path and leaves disabled and checked empty.
        const frameimage::SubFrameList frames = frameimage::subFrames(QPixmap(image));
        for (int i = 0; i < int(d->paths.size()); ++i) {
            const bool present = i < frames.size() && !frames.at(i).rect.isEmpty();
            d->paths[size_t(i)] = present ? image : QString();
        }
        update();
        return;
    }
    // Missing parts become empty and parts after the fifth are ignored: a|b sets normal and hover
    // only.
    QStringList parts = image.split(QLatin1Char('|'));
    while (parts.size() < 5)
        parts.append(QString());
    setImage(parts[0], parts[1], parts[2], parts[3], parts[4]);
}

void UIFrameControl::setImage(const QString& normal, const QString& hover, const QString& pressed,
                              const QString& disabled, const QString& checked)
{
    UIFrameControlPrivate* d = d_func();
    d->paths = {normal, hover, pressed, disabled, checked.isEmpty() ? pressed : checked};
    update();
}

QString UIFrameControl::imagePath() const
{
    return d_func()->paths[NormalState];
}

QString UIFrameControl::statePath(StateIndex state) const
{
    return d_func()->paths.at(size_t(state));
}

void UIFrameControl::setHovered(bool hovered)
{
    d_func()->hovered = hovered;
    update();
}

void UIFrameControl::setPressed(bool pressed)
{
    d_func()->pressed = pressed;
    update();
}

void UIFrameControl::setChecked(bool checked)
{
    d_func()->checked = checked;
    update();
}

void UIFrameControl::setEnable(bool enable)
{
    d_func()->enabled = enable;
    update();
}

bool UIFrameControl::isHovered() const
{
    return d_func()->hovered;
}

bool UIFrameControl::isPressed() const
{
    return d_func()->pressed;
}

bool UIFrameControl::isChecked() const
{
    return d_func()->checked;
}

bool UIFrameControl::enable() const
{
    return d_func()->enabled;
}

void UIFrameControl::setFrameType(int type)
{
    // The field is five bits wide, so higher bits are cut off: 33 becomes 1.
    d_func()->frameType = unsigned(type) & 0x1F;
}

int UIFrameControl::frameType() const
{
    return int(d_func()->frameType);
}

void UIFrameControl::setFrameTypeByString(const QString& name)
{
    setFrameType(FrameDrawer::stringToType(name));
}

QString UIFrameControl::frameTypeByString() const
{
    return FrameDrawer::typeToString(FrameDrawer::FrameType(frameType()));
}

// The order of the tests is the priority: disabled, pressed, checked, hover, normal. A state
// without a picture is passed over, so a disabled control lacking a disabled picture falls through
// to normal, as the other branches all require enabled. A checked control with only a pressed
// picture shows that one.
int UIFrameControl::stateIndex(bool mouseOver) const
{
    const UIFrameControlPrivate* d = d_func();
    const auto has = [d](StateIndex state) { return !d->paths[state].isEmpty(); };
    if (has(DisabledState) && !d->enabled)
        return DisabledState;
    if (has(PressedState) && d->enabled && d->pressed)
        return PressedState;
    if ((has(CheckedState) || has(PressedState)) && d->enabled && d->checked)
        return has(CheckedState) ? CheckedState : PressedState;
    if (has(HoverState) && d->enabled && (mouseOver || d->hovered))
        return HoverState;
    return NormalState;
}

void UIFrameControl::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const bool mouseOver = option && (option->state & QStyle::State_MouseOver);
    const int index = stateIndex(mouseOver);
    const FrameDrawer drawer(d_func()->paths[size_t(index)], FrameDrawer::FrameType(frameType()));
    // toAlignedRect rounds outwards, so a control 10.4 wide starting at 0 is painted 11 wide.
    drawer.paint(painter, rect().toAlignedRect(), QMargins(), index);
}

void UIFrameControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    update();
}

void UIFrameControl::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    UIControl::hoverLeaveEvent(event);
    // stateIndex also reads hover from the style option at paint time, so the hover picture goes
    // away only with a repaint.
    update();
}
