/*
 * Carries a row drag from press to drop. A left press on a row stores its position, a move beyond
 * the drag distance runs a QDrag, and the drag events that arrive during its nested event loop
 * mark the target row and finally emit sigDropItem on the owning list. m_ownDrag is set just for
 * the length of that loop; comparing it with an event's mime data tells the list's own drag from a
 * foreign one.
 */
#include "previewlistcontainer.h"

#include "previewlistwidget.h"
#include "uiabstractviewitem.h"
#include "uidragdropdataformater.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QWidget>

PreviewListContainer::PreviewListContainer(UIInternalListControl* view)
    : UIListContainer(view)
    , m_view(view)
{
    setAcceptDrops(true);
}

// Cast on each call and not stored by the constructor: while the list is still being constructed
// it is not yet a PreviewListWidget, and the cast would give null.
PreviewListWidget* PreviewListContainer::owner() const
{
    return qobject_cast<PreviewListWidget*>(m_view.data());
}

PreviewListContainer::~PreviewListContainer() = default;

void PreviewListContainer::setFormater(std::unique_ptr<UIDragDropDataFormater> formater)
{
    m_formater = std::move(formater);
}

QList<QStandardItem*> PreviewListContainer::selectedModelItems() const
{
    QList<QStandardItem*> items;
    for (int index : selectedIndexes())
        items << modelItemAt(index);
    return items;
}

void PreviewListContainer::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    UIListContainer::mousePressEvent(event);
    // A press beside the rows stores nothing, so moving on from there starts no drag.
    if (event->button() == Qt::LeftButton && indexAtPoint(event->pos()) >= 0)
        m_pressPos = event->pos();
}

void PreviewListContainer::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_pressPos || !m_formater)
        return;
    // Manhattan length adds both axes: with a drag distance of 10, a move of 6 across and 5 down
    // counts as 11 and starts the drag.
    if ((event->pos() - *m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    QMimeData* data = m_formater->createMimeData(selectedModelItems());
    if (!data)
        return;
    QObject* source = event->widget();
    auto* drag = new QDrag(source ? source : static_cast<QObject*>(this));
    drag->setMimeData(data);
    // Set before exec(), because the enter, move and drop events that check it arrive inside that
    // call. The drag owns the data; this pointer serves only for comparison.
    m_ownDrag = data;
    QPointer<PreviewListContainer> alive(this);
    drag->exec(Qt::MoveAction);
    // The drag ran its own event loop: the list may be gone.
    if (!alive)
        return;
    // The data goes away with the drag, and a stale pointer could match a later object at the same
    // address.
    m_ownDrag = nullptr;
    m_pressPos.reset();
}

void PreviewListContainer::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    m_pressPos.reset();
    UIListContainer::mouseReleaseEvent(event);
}

void PreviewListContainer::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    if (PreviewListWidget* list = owner())
        list->stopAutoScroll();
    event->setAccepted(m_ownDrag && event->mimeData() == m_ownDrag);
}

void PreviewListContainer::dragLeaveEvent(QGraphicsSceneDragDropEvent* event)
{
    markHovered(-1);
    // Only the list's own drag scrolls it from outside; dragEnterEvent stops the timer when a drag
    // comes back.
    if (PreviewListWidget* list = owner(); list && m_ownDrag)
        list->startAutoScroll();
    event->accept();
}

void PreviewListContainer::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    const int index = indexAtPoint(event->pos());
    markHovered(index);
    // Decided anew on each move, so gaps and the space beside the rows refuse the drop.
    event->setAccepted(index >= 0 && m_ownDrag && event->mimeData() == m_ownDrag);
}

void PreviewListContainer::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    m_pressPos.reset();
    markHovered(-1);
    const int index = indexAtPoint(event->pos());
    if (index < 0 || !m_ownDrag || event->mimeData() != m_ownDrag) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The current row is taken as the one dragged. Slots run while the drag's exec() is still on
    // the stack and may rebuild the rows, so the signal comes last.
    if (PreviewListWidget* list = owner())
        Q_EMIT list->sigDropItem(currentIndex(), index);
}

// No row has index -1, so passing it clears the mark everywhere. Only rows whose state changes are
// repainted.
void PreviewListContainer::markHovered(int index)
{
    for (int i = 0; i < viewItemCount(); ++i) {
        if (UIAbstractViewItem* item = viewItemAt(i)) {
            const bool hovered = i == index;
            if (item->isHover() != hovered) {
                item->setHover(hovered);
                item->update();
            }
        }
    }
}
