#pragma once
// A clipped area that scrolls one content control vertically, with the
// toolkit's scroll bar 10 pixels wide at the right. Changes of the content's
// size reach the area after the current event (a queued connection), so the
// bar follows a growing list without running inside its layout pass.

#include "uicontrol.h"

class UIScrollAreaControlPrivate;
class UIScrollBarControl;

class VIEWKIT_EXPORT UIScrollAreaControl : public UIControl {
    Q_OBJECT

public:
    explicit UIScrollAreaControl(QGraphicsItem* parent = nullptr);
    ~UIScrollAreaControl() override;

    UIScrollBarControl* scrollBar() const;
    // Takes effect at the next size change of the area or of the content.
    void setScrollBarPolicy(Qt::ScrollBarPolicy policy);
    Qt::ScrollBarPolicy scrollBarPolicy() const;
    void scrollToBegin();
    void scrollToEnd();

Q_SIGNALS:
    void scrollPosChanged(int pos);
    void scrollBarVisible(bool isVisible);

public Q_SLOTS:
    void on_scrollBar_valueChanged(qreal value);
    void on_contentWidget_geometryChanged();
    void on_scrollBar_visibleChanged();

protected:
    UIScrollAreaControl(UIScrollAreaControlPrivate& d, QGraphicsItem* parent);

    // The control that is scrolled; it becomes the area's child at (0, 0).
    // A content control the area made itself is deleted when replaced.
    void setContentWidget(UIControl* content);
    UIControl* contentWidget() const;

    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UIScrollAreaControl)
    void init();
    void updateScrollBar(qreal areaHeight);
    qreal contentWidth(qreal areaWidth) const;
};
