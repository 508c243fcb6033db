/*
 * Hands Tab and Backtab from an editor widget to the scene of the graphics view that is the
 * editor's top-level window.
 */
#include "viewtabfocus.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QWidget>

namespace viewtabfocus {

bool forwardToScene(QWidget* editor, QKeyEvent* event, bool* handled)
{
    if (event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab)
        return false;
    if (editor->graphicsProxyWidget())
        return false;
    // window() is the top-level widget, so a view nested in another widget fails the cast.
    auto* view = qobject_cast<QGraphicsView*>(editor->window());
    if (!view || !view->scene())
        return false;
    view->setFocus(event->key() == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    *handled = QCoreApplication::sendEvent(view->scene(), event);
    return true;
}

} // namespace viewtabfocus
