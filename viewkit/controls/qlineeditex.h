#pragma once
// The line edit that UILineEditControl hosts: QLineEdit with signals for
// clicks, focus, hovering, Caps Lock in password mode and context-menu
// requests (it never opens a menu of its own).

#include "viewkit_global.h"

#include <QLineEdit>

class QHoverEvent;

class VIEWKIT_EXPORT QLineEditEx : public QLineEdit {
    Q_OBJECT

public:
    explicit QLineEditEx(QWidget* parent = nullptr);
    ~QLineEditEx() override;

signals:
    void focusOut();
    void leftButtonClicked();
    void focusIn();
    void capsLockChanged();
    // Declared for callers that connect them; never emitted.
    void focusIn(QFocusEvent* ev);
    void focusOut(QFocusEvent* ev);
    void hoverEnter(QHoverEvent* ev);
    void hoverLeave(QHoverEvent* ev);
    void contextMenu(QContextMenuEvent* event);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    virtual void hoverEnterEvent(QHoverEvent* event);
    virtual void hoverLeaveEvent(QHoverEvent* event);
};
