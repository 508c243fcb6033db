/*
 * Keeps the button's text colour in step with hover and press. The constructor hands the base
 * class a larger private record and connects four of the base's signals to slots here. Each slot
 * reads one stored colour and passes it to setTextColor(), skipping a colour that is not set, so
 * the button then keeps the colour it last had.
 */
#include "uibuttoncontrolex.h"

#include "uibuttoncontrolex_p.h"

TypeElement<UIControlCreator> UIButtonControlEx::s_creatorUIButtonControlEx(
    L"UIButtonControlEx", &UIButtonControlEx::creatorOfUIButtonControlEx);

namespace {

// A colour that was never set leaves the text as it is.
void applyIfSet(UIButtonControl* button, const QColor& color)
{
    if (color.isValid())
        button->setTextColor(color);
}

} // namespace

UIButtonControlEx::UIButtonControlEx(QGraphicsItem* parent)
    : UIButtonControl(*new UIButtonControlExPrivate, parent, FrameDrawer::NinePieces)
{
    connect(this, &UIButtonControl::hoverEnter, this, &UIButtonControlEx::onBtnHoverEnter);
    connect(this, &UIButtonControl::hoverLeave, this, &UIButtonControlEx::onBtnHoverLeave);
    // The class has both a pressed() getter and a pressed(QPointF) signal, so the overload has to
    // be named or the connect does not compile.
    connect(this, qOverload<QPointF>(&UIButtonControl::pressed), this, &UIButtonControlEx::onBtnPressed);
    connect(this, &UIButtonControl::released, this, &UIButtonControlEx::onBtnReleased);
}

UIButtonControlEx::~UIButtonControlEx() = default;

UIControl* UIButtonControlEx::creatorOfUIButtonControlEx(UIControl* parent)
{
    return new UIButtonControlEx(parent);
}

QColor UIButtonControlEx::normalTextColor() const
{
    return d_func()->normalTextColor;
}

void UIButtonControlEx::setNormalTextColor(const QColor& color)
{
    d_func()->normalTextColor = color;
    setTextColor(color);
}

QColor UIButtonControlEx::hoverTextColor() const
{
    return d_func()->hoverTextColor;
}

void UIButtonControlEx::setHoverTextColor(const QColor& color)
{
    d_func()->hoverTextColor = color;
}

QColor UIButtonControlEx::pressTextColor() const
{
    return d_func()->pressTextColor;
}

void UIButtonControlEx::setPressTextColor(const QColor& color)
{
    d_func()->pressTextColor = color;
}

void UIButtonControlEx::onBtnHoverEnter(QPointF)
{
    applyIfSet(this, d_func()->hoverTextColor);
}

void UIButtonControlEx::onBtnHoverLeave(QPointF)
{
    applyIfSet(this, d_func()->normalTextColor);
}

void UIButtonControlEx::onBtnPressed(QPointF)
{
    applyIfSet(this, d_func()->pressTextColor);
}

// The pointer may have left during the press, so hovered() decides: with black for normal and blue
// for hover, a release reported as hovered gives blue, otherwise black.
void UIButtonControlEx::onBtnReleased(QPointF)
{
    applyIfSet(this, hovered() ? d_func()->hoverTextColor : d_func()->normalTextColor);
}
