#pragma once
// The items of rows that left sight, kept per prototype for the rows that
// come into it, so that scrolling a long list rebinds a handful of items
// instead of making and deleting one per row. Prototypes are asked in list
// order, as when items are made, so a kept item never takes a row that an
// earlier prototype would take.

#include "viewkit_global.h"

#include <QHash>
#include <QList>
#include <QPointer>

class QGraphicsItem;
class QStandardItem;
class UIAbstractViewItem;

class VIEWKIT_EXPORT UIViewItemPool {
public:
    // Keeps at most that many items of each prototype; more are deleted.
    explicit UIViewItemPool(int keepPerPrototype);
    ~UIViewItemPool();
    UIViewItemPool(const UIViewItemPool&) = delete;
    UIViewItemPool& operator=(const UIViewItemPool&) = delete;

    // An item for the model item with `parent` as its parent item: a kept
    // item of the first prototype that takes the row, rebound to it, else a
    // new one from that prototype; null when every prototype declines.
    UIAbstractViewItem* obtain(const QList<UIAbstractViewItem*>& prototypes, QStandardItem* item,
                               QGraphicsItem* parent);
    // Hides and keeps an item obtained here; deletes any other, and any
    // beyond the shelf's room.
    void release(UIAbstractViewItem* item);
    // As release, but the item stays shown until hideParked(): a row that
    // comes into sight in the same pass takes it over without the hide and
    // show of a kept item, which is most of what moving an item costs.
    void park(UIAbstractViewItem* item);
    // Hides the parked items that no row took.
    void hideParked();
    // Deletes the kept items (needed before a prototype is deleted).
    void clear();

private:
    // Shelves the item; deletes it when it has no shelf or no room there
    // (false then, and for null).
    bool keep(UIAbstractViewItem* item);

    int m_keepPerPrototype;
    QHash<const UIAbstractViewItem*, QList<QPointer<UIAbstractViewItem>>> m_shelves;
    // Kept but still shown, until hideParked().
    QList<QPointer<UIAbstractViewItem>> m_parked;
};
