#pragma once
// The layer list's content: the toolkit's list content plus the drag of
// selected rows onto another row. A drag starts when the left button,
// pressed on a row, has moved the platform's drag distance; only the list's
// own drags are taken as drops (a file dragged in from elsewhere is not a
// row to move). GUI thread.

#include "uilistcontainer.h"

#include <QPointer>

#include <memory>
#include <optional>

class PreviewListWidget;
class UIDragDropDataFormater;

class PreviewListContainer : public UIListContainer {
    Q_OBJECT
public:
    // Made while `view` (a PreviewListWidget) is being constructed.
    explicit PreviewListContainer(UIInternalListControl* view);
    ~PreviewListContainer() override;

    void setFormater(std::unique_ptr<UIDragDropDataFormater> formater);
    UIDragDropDataFormater* formater() const { return m_formater.get(); }
    // The view item of every selected row, in row order.
    QList<QStandardItem*> selectedModelItems() const;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    void markHovered(int index);
    // The list the container belongs to, once it is built.
    PreviewListWidget* owner() const;

    QPointer<UIInternalListControl> m_view;
    std::unique_ptr<UIDragDropDataFormater> m_formater;
    // Where the left button went down on a row; none after release and drop.
    std::optional<QPointF> m_pressPos;
    // The QMimeData of the drag this list runs, while it runs.
    const QMimeData* m_ownDrag = nullptr;
};
