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
                if (kept->parentItem() != parent)
                    kept->setParentItem(parent);
                return kept;
            }
        }
        if (UIAbstractViewItem* made = prototype->createItem(item, parent)) {
            made->d_func()->prototype = prototype;
            return made;
        }
    }
    return nullptr;
}

void UIViewItemPool::release(UIAbstractViewItem* item)
{
    if (!item)
        return;
    const UIAbstractViewItem* prototype = item->d_func()->prototype;
    if (prototype) {
        QList<QPointer<UIAbstractViewItem>>& shelf = m_shelves[prototype];
        if (shelf.size() < m_keepPerPrototype) {
            item->hide();
            shelf << item;
            return;
        }
    }
    delete item;
}

void UIViewItemPool::clear()
{
    const auto shelves = std::move(m_shelves);
    m_shelves.clear();
    for (const QList<QPointer<UIAbstractViewItem>>& shelf : shelves) {
        for (const QPointer<UIAbstractViewItem>& item : shelf)
            delete item.data();
    }
}

int UIViewItemPool::keptCount() const
{
    int count = 0;
    for (const QList<QPointer<UIAbstractViewItem>>& shelf : m_shelves)
        count += int(shelf.size());
    return count;
}
