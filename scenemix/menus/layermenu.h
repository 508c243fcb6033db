#pragma once
// The context menu of a layer item: edit, delete, to first, to last and the
// layer manager. Every opening builds a new pop-up menu, which deletes
// itself when it closes; its actions become this object's signals. The game
// layer's menu has no edit and no delete. GUI thread.

#include <QObject>

class UIMenu;

class LayerMenu : public QObject {
    Q_OBJECT
public:
    explicit LayerMenu(QObject* parent = nullptr);

    // A new menu "basicMenu" with the five actions, in menu order, each
    // shown with its translated key and connected to its slot here.
    UIMenu* buildMenu();
    // Built and opened at the cursor; the menu that opened.
    UIMenu* popupMenu();
    // The same without "edit" and "delete".
    UIMenu* popupMenuWithoutEdit();

signals:
    void sigEditTriggered();
    void sigDeleteTriggered();
    void sigToFirstLayer();
    void sigToLastLayer();
    void sigLayermgr();

public slots:
    void on_edit_triggered(bool);
    void on_delete_triggered(bool);
    void on_tofirst_triggered(bool);
    void on_tolast_triggered(bool);
    void on_layermgr_triggered(bool);
};
