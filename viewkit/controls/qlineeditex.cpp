/*
 * Lets QLineEdit do its normal work and reports selected events as signals. Hover and key events
 * are picked out in event(), before the base class spreads them to its handlers; the other
 * overrides call the base first where they need its effect.
 */
#include "qlineeditex.h"

#include "viewtabfocus.h"

#include <QContextMenuEvent>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>

QLineEditEx::QLineEditEx(QWidget* parent)
    : QLineEdit(parent)
{
}

QLineEditEx::~QLineEditEx() = default;

bool QLineEditEx::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
        hoverEnterEvent(static_cast<QHoverEvent*>(event));
        break;
    case QEvent::HoverLeave:
        hoverLeaveEvent(static_cast<QHoverEvent*>(event));
        break;
    case QEvent::KeyPress: {
        bool handled = false;
        // Asked before QLineEdit sees the key; once the scene has taken it, its answer is returned
        // and the line edit gets nothing.
        if (viewtabfocus::forwardToScene(this, static_cast<QKeyEvent*>(event), &handled))
            return handled;
        break;
    }
    default:
        break;
    }
    return QLineEdit::event(event);
}

void QLineEditEx::mousePressEvent(QMouseEvent* event)
{
    // The base goes first, so a slot already finds the cursor where the click put it.
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT leftButtonClicked();
}

void QLineEditEx::keyPressEvent(QKeyEvent* event)
{
    QLineEdit::keyPressEvent(event);
    if (echoMode() == QLineEdit::Password && event->key() == Qt::Key_CapsLock)
        Q_EMIT capsLockChanged();
}

void QLineEditEx::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    Q_EMIT focusIn();
}

void QLineEditEx::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT focusOut();
}

void QLineEditEx::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted, so the request does not travel on to the parent widget. The event is valid only
    // during the emit, so slots must not keep the pointer.
    event->accept();
    Q_EMIT contextMenu(event);
}

void QLineEditEx::hoverEnterEvent(QHoverEvent* event)
{
    Q_EMIT hoverEnter(event);
}

void QLineEditEx::hoverLeaveEvent(QHoverEvent* event)
{
    Q_EMIT hoverLeave(event);
}
