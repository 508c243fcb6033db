#pragma once
// What a widget saw of the pointer: how many releases, and where the last
// move went. Filters the widget's events without taking any.

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QWidget>

namespace viewkittest {

class PointerWatch : public QObject {
public:
    explicit PointerWatch(QWidget* widget) { widget->installEventFilter(this); }
    int releases = 0;
    QPoint lastMove;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        else if (event->type() == QEvent::MouseMove)
            lastMove = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        return false;
    }
};

} // namespace viewkittest
