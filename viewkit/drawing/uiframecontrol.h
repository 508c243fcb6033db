#pragma once
// Paints one of five state pictures of a frame image: normal, hover, pressed,
// disabled, checked. The background of windows, buttons, tabs and edit boxes.

#include "framedrawer.h"
#include "uicontrol.h"

class UIFrameControlPrivate;

class VIEWKIT_EXPORT UIFrameControl : public UIControl {
    Q_OBJECT
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImage)
    Q_PROPERTY(QString frameType READ frameTypeByString WRITE setFrameTypeByString)

public:
    enum StateIndex { NormalState = 0, HoverState = 1, PressedState = 2, DisabledState = 3, CheckedState = 4 };

    explicit UIFrameControl(QGraphicsItem* parent = nullptr);
    UIFrameControl(const QString& image, FrameDrawer::FrameType type, QGraphicsItem* parent = nullptr);
    ~UIFrameControl() override;

    static UIControl* creatorOfUIFrameControl(UIControl* parent);

    // One strip path (its sub-frames are the states), or paths joined by "|"
    // in state order.
    void setImage(const QString& image);
    // An empty checked path takes the pressed one.
    void setImage(const QString& normal, const QString& hover, const QString& pressed, const QString& disabled,
                  const QString& checked);
    QString imagePath() const;
    QString statePath(StateIndex state) const;

    void setHovered(bool hovered);
    void setPressed(bool pressed);
    void setChecked(bool checked);
    void setEnable(bool enable);
    bool isHovered() const;
    bool isPressed() const;
    bool isChecked() const;
    bool enable() const;

    void setFrameType(int type);
    int frameType() const;
    void setFrameTypeByString(const QString& name);
    QString frameTypeByString() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    static TypeElement<UIControlCreator> s_creatorUIFrameControl;

protected:
    UIFrameControl(UIFrameControlPrivate& d, QGraphicsItem* parent);
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UIFrameControl)
    void init();
    int stateIndex(bool mouseOver) const;
};
