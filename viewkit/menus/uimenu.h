#pragma once
// The toolkit's pop-up menu: a QMenu with its own look (UICustomMenuStyle), a
// short fade-in, placement against a rectangle kept on the screen, a hot
// area that swallows the click which would reopen it, and deletion when it
// closes. Menus are usually built from small XML menu files whose actions
// are connected by name to the receiver's on_<objectName>_triggered(bool).
//
// A menu file: root <ui>, first child <ActionGroup> holding <Action>,
// <Separator> and nested <ActionGroup> (a submenu) elements. Action
// attributes become the action's properties (`icon` its icon), passed
// through the layout builder's translation; an object name with "_" in it
// cannot be connected by name.

#include "viewkit_global.h"

#include <QMenu>

#include <memory>

class UIMenuPrivate;

class VIEWKIT_EXPORT UIMenu : public QMenu {
    Q_OBJECT

public:
    // Where popup(anchor, corner) opens the menu, relative to the anchor.
    enum AlignCorner {
        AutoCorner = 0,         // below (or above) the right edge, flipped where there is no room
        TopLeftCorner = 1,      // above the top-left corner
        TopRightCorner = 2,     // above the top-right corner
        BottomLeftCorner = 3,   // below the bottom-left corner
        BottomRightCorner = 4,  // below the bottom-right corner
    };
    Q_ENUM(AlignCorner)

    explicit UIMenu(QWidget* parent = nullptr);
    ~UIMenu() override;

    // A new empty menu without parent that deletes itself when closed.
    static UIMenu* createPopupMenu();
    // A menu built from a menu file, deleting itself when closed, its actions
    // connected to receiver's on_<name>_triggered(bool) slots (when given);
    // null, with a log line, when the file cannot be read, is no XML, its
    // root is not <ui> or the root has no child element.
    static UIMenu* createFromFile(const QString& path, QObject* receiver,
                                  Qt::ConnectionType type = Qt::AutoConnection);

    using QMenu::popup;
    // At the cursor.
    void popup(QAction* at = nullptr);
    // Placed against anchor when shown: AlignTop opens above it, AlignBottom
    // below; with AlignRight the menu's right edge meets the anchor's.
    void popup(const QRect& anchor, Qt::Alignment align, QAction* at = nullptr);
    void popup(const QRect& anchor, AlignCorner corner, QAction* at = nullptr);

    // A press inside this area (global coordinates) only closes the menu;
    // the widget under it never sees the press.
    void setHotAreaRect(const QRectF& area);

    // Depth first, submenus searched where their item stands; null when none.
    QAction* actionByName(const QString& name) const;
    using QWidget::removeAction;
    // Takes every item of that name out of this menu and its submenus.
    void removeAction(const QString& name);
    // Spelled so. triggered(bool) of the descendant action of that name to
    // receiver's slot (a SLOT() string); false when there is none.
    bool connectActionSingal(const QString& name, QObject* receiver, const char* slot);

public slots:
    void on_aboutToHide();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<UIMenuPrivate> m_d;
};
