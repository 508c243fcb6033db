/*
 * Positions a real widget over a scene control and gives text editors their starting look.
 * joinView settles the parent and then calls place, which can be repeated on its own whenever the
 * control's geometry or visibility changes.
 */
#include "hostedwidget.h"

#include "editpalette.h"
#include "uicontrol.h"

#include <QFile>
#include <QGraphicsView>
#include <QScrollBar>
#include <QTextEdit>

namespace hostedwidget {

void joinView(UIControl* control, QWidget* widget)
{
    if (!widget)
        return;
    QGraphicsView* view = control->graphicsView();
    if (!view) {
        widget->hide();
        return;
    }
    // Changing a widget's parent hides it, so place must follow to make it visible again.
    if (widget->parentWidget() != view)
        widget->setParent(view);
    place(control, widget);
}

void place(UIControl* control, QWidget* widget)
{
    QGraphicsView* view = control->graphicsView();
    if (!widget || !view || widget->parentWidget() != view)
        return;
    // Two mappings: scene to viewport, then viewport to view, since the widget's parent is the
    // view itself. With a frame 1 pixel wide, (10, 20) in the viewport is (11, 21) in the view.
    const QPoint inViewport = view->mapFromScene(control->mapToScene(QPointF(0, 0)));
    widget->setGeometry(QRect(view->viewport()->mapTo(view, inViewport), QSize(control->width(), control->height())));
    widget->setVisible(control->isVisible());
}

void setUpTextEditor(QTextEdit* editor, const QString& scrollBarStyleSheet)
{
    editor->setFrameShape(QFrame::NoFrame);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    editor->setUndoRedoEnabled(true);
    editor->setFocusPolicy(Qt::ClickFocus);
    editor->setAttribute(Qt::WA_TranslucentBackground);
    editor->setMouseTracking(true);
    QFont font(QStringLiteral("Microsoft Yahei"));
    font.setPixelSize(14);
    editor->setFont(font);
    QScrollBar* bar = editor->verticalScrollBar();
    QFile style(scrollBarStyleSheet);
    if (style.open(QIODevice::ReadOnly | QIODevice::Text))
        bar->setStyleSheet(QString::fromUtf8(style.readAll()));
    bar->setContextMenuPolicy(Qt::NoContextMenu);
    // A copy, so the selection colours stay out of the shared palette.
    QPalette palette = editpalette::transparentPalette();
    palette.setColor(QPalette::Highlight, QColor(51, 153, 255, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    editor->setPalette(palette);
}

} // namespace hostedwidget
