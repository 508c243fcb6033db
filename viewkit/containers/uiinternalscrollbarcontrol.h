#pragma once
// A vertical scroll bar with a real-valued position: a groove and a slider
// that is dragged, paged by presses on the groove and stepped by the wheel.
// It hides itself while its slider has no room (minimum and maximum both 0).
// There are no step buttons.

#include "uicontrol.h"

class UIInternalScrollBarControlPrivate;

class VIEWKIT_EXPORT UIInternalScrollBarControl : public UIControl {
    Q_OBJECT

public:
    explicit UIInternalScrollBarControl(QGraphicsItem* parent = nullptr);
    ~UIInternalScrollBarControl() override;

    qreal minimum() const;
    qreal maximum() const;
    void setRange(qreal minimum, qreal maximum);
    // Also the length of the visible part.
    qreal pageStep() const;
    void setPageStep(qreal step);
    qreal singleStep() const;
    void setSingleStep(qreal step);
    qreal value() const;
    // Clamped into the range; emits valueChanged on a real change only.
    void setValue(qreal value);

    // Where the slider sits, in the bar's coordinates (empty without one).
    QRectF sliderRect() const;
    bool isDragging() const;

Q_SIGNALS:
    void valueChanged(qreal value);

public Q_SLOTS:
    void on_previousButton_pressed();
    void on_nextButton_pressed();
    void on_button_released();
    void on_action_timeout();

protected:
    UIInternalScrollBarControl(UIInternalScrollBarControlPrivate& d, QGraphicsItem* parent);

    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UIInternalScrollBarControl)
    void init();
    void placeSlider();
    qreal valueFromPosition(qreal y) const;
    qreal trackLength() const;
    void runAction(int action);
    void startRepeat(int action, int intervalMs);
    void stopRepeat();
};
