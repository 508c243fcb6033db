/*
 * Lends out items and takes them back, with one shelf per prototype used from its end. obtain
 * notes the prototype on each item it makes, and keep uses that note to find the shelf. A parked
 * item is on its shelf and in m_parked at once until obtain takes it or hideParked hides it.
 */
#include "uiviewitempool.h"

#include "uiabstractviewitem.h"
#include "uiabstractviewitem_p.h"

UIViewItemPool::UIViewItemPool(int keepPerPrototype)
    : m_keepPerPrototype(keepPerPrototype)
{
}

UIViewItemPool::~UIViewItemPool()
{
    clear();
}

UIAbstractViewItem* UIViewItemPool::obtain(const QList<UIAbstractViewItem*>& prototypes, QStandardItem* item,
                                           QGraphicsItem* parent)
{
    for (UIAbstractViewItem* prototype : prototypes) {
        if (!prototype)
            continue;
        auto shelf = m_shelves.find(prototype);
        if (shelf != m_shelves.end()) {
            // Kept items are children of the view; one deleted with it reads as null.
            while (!shelf->isEmpty() && !shelf->last())
                shelf->removeLast();
            if (!shelf->isEmpty() && shelf->last()->rebind(item)) {
                UIAbstractViewItem* kept = shelf->takeLast();
                // Taken off the parked list too, or hideParked would hide an item that a row now
                // uses.
                if (!m_parked.isEmpty())
                    m_parked.removeOne(kept);
                if (kept->parentItem() != parent)
                    kept->setParentItem(parent);
                return kept;
            }
        }
        if (UIAbstractViewItem* made = prototype->createItem(item, parent)) {
            // Without this note keep() would delete the item instead of shelving it.
            made->d_func()->prototype = prototype;
            return made;
        }
    }
    return nullptr;
}

bool UIViewItemPool::keep(UIAbstractViewItem* item)
{
    if (!item)
        return false;
    const UIAbstractViewItem* prototype = item->d_func()->prototype;
    if (prototype) {
        QList<QPointer<UIAbstractViewItem>>& shelf = m_shelves[prototype];
        // With room for 2, a third item is deleted at once, so callers must drop their pointer
        // after handing an item in.
        if (shelf.size() < m_keepPerPrototype) {
            shelf << item;
            return true;
        }
    }
    delete item;
    return false;
}

void UIViewItemPool::release(UIAbstractViewItem* item)
{
    if (keep(item))
        item->hide();
}

void UIViewItemPool::park(UIAbstractViewItem* item)
{
    if (keep(item))
        m_parked << item;
}

void UIViewItemPool::hideParked()
{
    const auto parked = std::move(m_parked);
    m_parked.clear();
    for (const QPointer<UIAbstractViewItem>& item : parked) {
        if (item)
            item->hide();
    }
}

void UIViewItemPool::clear()
{
    m_parked.clear();
    const auto shelves = std::move(m_shelves);
    m_shelves.clear();
    for (const QList<QPointer<UIAbstractViewItem>>& shelf : shelves) {
        // Items that have already gone read as null, and deleting null does nothing.
        for (const QPointer<UIAbstractViewItem>& item : shelf)
            delete item.data();
    }
}
