#pragma once
// The scrolled content of an item view: one row per model row, in row order
// (a row's position is its model row), each with its view item, laid out by
// the subclass, with mouse presses turned into index signals. A row may be
// without an item: views that make items only for the rows in sight keep
// the others as bare rows (their model item and selection).

#include "uicontrol.h"

#include <QList>

class QStandardItem;
class UIAbstractItemContainerPrivate;
class UIAbstractViewItem;

class VIEWKIT_EXPORT UIAbstractItemContainer : public UIControl {
    Q_OBJECT

public:
    explicit UIAbstractItemContainer(QGraphicsItem* parent = nullptr);
    ~UIAbstractItemContainer() override;

    // Null outside the list and for a row without an item; -1 for an item
    // that is not in the list.
    UIAbstractViewItem* viewItemAt(int index) const;
    int viewItemIndex(const UIAbstractViewItem* item) const;
    // Rows, with or without an item.
    int viewItemCount() const;
    QStandardItem* modelItemAt(int index) const;

    // The item becomes the container's child at that place (clamped into the
    // list) and the rows from there on are laid out.
    void insertViewItem(int index, UIAbstractViewItem* item);
    void appendViewItem(UIAbstractViewItem* item);
    // Several at once, laid out once; null entries are left out.
    void insertViewItems(int index, const QList<UIAbstractViewItem*>& items);
    // Rows of these model items without items yet, laid out once.
    void insertRows(int index, const QList<QStandardItem*>& modelItems);
    // The rows from first to last (cut to the list) go, their items through
    // releaseViewItem; no layout follows.
    void removeViewItems(int first, int last);
    // Every row goes, then the container is laid out from 0.
    void clearViewItems();

    // The first item, in list order, whose shape holds the point (container
    // coordinates); null and -1 for none.
    UIAbstractViewItem* viewItemAtPoint(const QPointF& pos) const;
    int indexAtPoint(const QPointF& pos) const;

    // Places the rows from `from` on for the container size and resizes the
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

    // The item of a row that goes; the base deletes it.
    virtual void releaseViewItem(UIAbstractViewItem* item);
    // Makes the item the container's child (item and object).
    void adopt(UIAbstractViewItem* item);

    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UIAbstractItemContainer)
    void init();
};
