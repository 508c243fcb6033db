#pragma once
// The base of every view item: a control bound to one model item (a row),
// with selected and hover flags. Views make their items through prototypes:
// each prototype's createItem returns a new item of its own class for a row,
// or null to leave the row to the next prototype. A view that makes items
// only for the rows in sight may move an item to another row (rebind).

#include "uicontrol.h"

class QStandardItem;
class UIAbstractViewItemPrivate;

class VIEWKIT_EXPORT UIAbstractViewItem : public UIControl {
    Q_OBJECT

public:
    // Prototypes are made with a null item and no parent.
    UIAbstractViewItem(QStandardItem* item, QGraphicsItem* parent);
    ~UIAbstractViewItem() override;

    // Not owned; the model item outlives the view item (rows leave through
    // the model's signals, which delete the view item first).
    QStandardItem* modelItem() const;

    bool selected() const;
    // selectChanged() on a real change, then activated() in every case. No
    // repaint: callers repaint after changing the selection.
    void setSelected(bool selected);
    bool isHover() const;
    void setHover(bool hover);

    virtual UIAbstractViewItem* createItem(QStandardItem* item, QGraphicsItem* parent) = 0;
    // The preferred size for a width; the base asks the widget's size hint.
    virtual QSizeF calcPreferredSize(qreal width) const;
    virtual void dataChanged();
    virtual void selectChanged();
    virtual void activated();
    // Binds the item to another row, for views that reuse the items of rows
    // that left sight. True when it took the row and shows it now; false
    // when it cannot, and then nothing changed (the view makes a new item).
    // It takes only rows its own createItem would take. The base takes none.
    virtual bool rebind(QStandardItem* item);

protected:
    UIAbstractViewItem(UIAbstractViewItemPrivate& d, QStandardItem* item, QGraphicsItem* parent);

    // For rebind: the item's row from now on; the hover flag is cleared.
    void setModelItem(QStandardItem* item);

    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    friend class UIViewItemPool;
    UI_DECLARE_PRIVATE(UIAbstractViewItem)
    void init(QStandardItem* item);
};
