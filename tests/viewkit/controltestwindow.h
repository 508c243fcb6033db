#pragma once
// A real window for control tests: built from a layout fragment (the
// controls inside the window element), shown and active, with mouse input
// sent through its view the way the window system delivers it.

#include "uibasewindow.h"
#include "viewkittesthelpers.h"

#include <QByteArray>
#include <QGraphicsItem>
#include <QGraphicsObject>
#include <QPointer>
#include <QSize>
#include <QStringList>

class QImage;
class QWidget;
class UIControl;
class UIMenu;

namespace viewkittest {

class ControlWindow {
public:
    explicit ControlWindow(const QByteArray& controls, const QSize& size = QSize(400, 300));
    ~ControlWindow();
    ControlWindow(const ControlWindow&) = delete;
    ControlWindow& operator=(const ControlWindow&) = delete;

    // Built, shown and active.
    bool isReady() const;
    UIBaseWindow* window() const { return m_window; }

    template <typename T>
    T* find(const char* name) const;

    // A point of a control in the view's viewport.
    QPoint viewPoint(const UIControl* control, const QPointF& local) const;
    void press(const UIControl* control, const QPointF& local);
    // With the left button held.
    void drag(const UIControl* control, const QPointF& local);
    void release(const UIControl* control, const QPointF& local);
    void click(const UIControl* control, const QPointF& local);
    // A move with no button held: hovering.
    void hover(const UIControl* control, const QPointF& local);
    // Hovers a point of the window outside every control of interest.
    void hoverAway();
    // Types any text (one key event per character) into the focused control.
    void type(const QString& text);
    // What the window shows now.
    QImage grab() const;

private:
    void mouse(int type, const QPoint& at, int button);

    FixtureDir m_dir;
    QPointer<UIBaseWindow> m_window;
};

// The menu a right click on an editor opened (null when none): its items'
// names and those enabled, separators left out.
struct OpenedMenu {
    QPointer<UIMenu> menu;
    QStringList names;
    QStringList enabled;
};
OpenedMenu rightClick(QWidget* editor);
// Closes it and lets it delete itself.
void closeMenu(OpenedMenu& opened);
// Replaces the clipboard's content: text (none when empty) and data of one
// other format (none when the format is empty).
void putOnClipboard(const QString& text, const QString& otherFormat = QString());

// The first descendant item of the given class, depth first.
template <typename T>
T* ControlWindow::find(const char* name) const
{
    return m_window ? m_window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

template <typename T>
T* descendantItem(QGraphicsItem* item)
{
    for (QGraphicsItem* child : item->childItems()) {
        if (QGraphicsObject* object = child->toGraphicsObject()) {
            if (auto* found = qobject_cast<T*>(object))
                return found;
        }
        if (T* found = descendantItem<T>(child))
            return found;
    }
    return nullptr;
}

} // namespace viewkittest
