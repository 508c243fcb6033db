#pragma once
// The scrolled content of an item view: the view items in row order (an
// item's position is its model row), laid out by the subclass, with mouse
// presses turned into index signals.

#include "uicontrol.h"

#include <QList>

class UIAbstractItemContainerPrivate;
class UIAbstractViewItem;

class VIEWKIT_EXPORT UIAbstractItemContainer : public UIControl {
    Q_OBJECT

public:
    explicit UIAbstractItemContainer(QGraphicsItem* parent = nullptr);
    ~UIAbstractItemContainer() override;

    // Null, or -1, outside the list.
    UIAbstractViewItem* viewItemAt(int index) const;
    int viewItemIndex(const UIAbstractViewItem* item) const;
    int viewItemCount() const;

    // The item becomes the container's child at that place (clamped into the
    // list) and the items from there on are laid out.
    void insertViewItem(int index, UIAbstractViewItem* item);
    void appendViewItem(UIAbstractViewItem* item);
    // Several at once, laid out once.
    void insertViewItems(int index, const QList<UIAbstractViewItem*>& items);
    // Deletes the items from first to last (cut to the list); no layout follows.
    void removeViewItems(int first, int last);
    // Deletes every item, then lays out from 0.
    void clearViewItems();

    // The first item, in list order, whose shape holds the point (container
    // coordinates); null and -1 for none.
    UIAbstractViewItem* viewItemAtPoint(const QPointF& pos) const;
    int indexAtPoint(const QPointF& pos) const;

    // Places the items from `from` on for the container size and resizes the
    // container to fit them.
    virtual void layoutItems(const QSizeF& size, int from) = 0;

Q_SIGNALS:
    void leftButtonClicked(int index);
    void rightButtonClicked(int index);
    void rightButtonMultiClicked(QList<int> selctedIndexs);
    void leftButtonDoubleClicked(int index);
    void contextMenu(int index);
    void selectPosChanged(int pos);
    void leftButtonPressed(int index);

protected:
    UIAbstractItemContainer(UIAbstractItemContainerPrivate& d, QGraphicsItem* parent);

    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UIAbstractItemContainer)
    void init();
    void adopt(UIAbstractViewItem* item);
};
