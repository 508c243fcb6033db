/*
 * Adds three stored colours to the push button, with private slots that react to its hover, press
 * and release signals. The slots work through the base's setTextColor(), so textColor is
 * overwritten as the state changes.
 */
#pragma once
// A button whose text colour follows its look: normal, hovered, pressed.

#include "uibuttoncontrol.h"

class UIButtonControlExPrivate;

class VIEWKIT_EXPORT UIButtonControlEx : public UIButtonControl {
    Q_OBJECT
    Q_PROPERTY(QColor normalTextColor READ normalTextColor WRITE setNormalTextColor)
    Q_PROPERTY(QColor hoverTextColor READ hoverTextColor WRITE setHoverTextColor)
    Q_PROPERTY(QColor pressTextColor READ pressTextColor WRITE setPressTextColor)

public:
    explicit UIButtonControlEx(QGraphicsItem* parent = nullptr);
    ~UIButtonControlEx() override;

    static UIControl* creatorOfUIButtonControlEx(UIControl* parent);

    QColor normalTextColor() const;
    // Also the text colour at once.
    void setNormalTextColor(const QColor& color);
    QColor hoverTextColor() const;
    // Stored only; it shows at the next hover enter, or at a release while hovered.
    void setHoverTextColor(const QColor& color);
    QColor pressTextColor() const;
    // Stored only; it shows at the next press.
    void setPressTextColor(const QColor& color);

    static TypeElement<UIControlCreator> s_creatorUIButtonControlEx;

private slots:
    void onBtnHoverLeave(QPointF point);
    void onBtnHoverEnter(QPointF point);
    void onBtnReleased(QPointF point);
    void onBtnPressed(QPointF point);

private:
    UI_DECLARE_PRIVATE(UIButtonControlEx)
};
