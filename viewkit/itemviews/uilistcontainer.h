#pragma once
// The content of a list: rows one below the other, each as high as the
// fixed item height or as its item likes, with the list's selection (single,
// or extended by Control and Shift), keys and clicks. Only the rows in sight
// have items: as the list scrolls, the items of rows that leave it are kept
// and rebound to the rows that come into it, so a list of many thousand
// rows holds about a screenful of items.

#include "uiabstractitemcontainer.h"

class UIInternalListControl;
class UIListContainerPrivate;

class VIEWKIT_EXPORT UIListContainer : public UIAbstractItemContainer {
    Q_OBJECT

public:
    // Items are made by the view's prototypes.
    explicit UIListContainer(UIInternalListControl* view);
    ~UIListContainer() override;

    // -1: none.
    int currentIndex() const;
    // -1: each item's preferred height. Takes effect at the next layout.
    int fixItemHeight() const;
    void setFixItemHeight(int height);
    // 0 single selection, anything else extended.
    int selectMode() const;
    void setSelectMode(int mode);

    // The current row is deselected and `index` selected and made current;
    // selectPosChanged tells where it lies (its bottom when it lies after
    // the old current row, else its top). -1 (or a row that does not
    // exist) only deselects.
    void select(int index);
    // The row `delta` rows from the current one, cut into the list.
    void move(int delta);
    // Extended selection: flips one row and makes it current.
    void toggle(int index);
    // Extended selection: exactly the rows from the current one to `index`.
    void selectRange(int index);
    // Extended selection: `index` alone, unless it is selected already.
    void selectExclusive(int index);

    bool isSelected(int index) const;
    // The flag alone (the item repaints), the current row stays.
    void setSelected(int index, bool selected);
    QList<int> selectedIndexes() const;
    int firstSelectedIndex() const;

    // Rows of model items; a current row at or after `index` moves with its row.
    void insertModelRows(int index, const QList<QStandardItem*>& modelItems);
    // After rows were removed: the first selected row becomes current, or none.
    void resetCurrentToSelection();
    // After the row's data changed: its item is told, and the rows are laid
    // out again from it when its height changed.
    void refreshRow(int index);

    // Gives items to the rows in the parent's view and takes them from the
    // others.
    void realiseRowsInSight();
    void layoutItems(const QSizeF& size, int from) override;

protected:
    void releaseViewItem(UIAbstractViewItem* item) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UIListContainer)
    UIAbstractViewItem* obtainItem(QStandardItem* modelItem);
    qreal measure(int index, qreal width);
    void realiseRow(int index);
    // The row's item, which the row no longer holds (its selection stays).
    UIAbstractViewItem* takeRowItem(int index);
    void setRowSelected(int index, bool selected);
    int selectPosition(int index, int current) const;
};
