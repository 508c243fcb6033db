/*
 * Builds a window from a layout fragment and feeds it synthesized input for control tests. The
 * constructor writes the fragment into the fixture directory, loads it, then shows and activates
 * the window, so check isReady() before the other calls: the coordinate and input methods use the
 * window pointer unchecked. Points local to a control pass through viewPoint() into mouse(), where
 * presses, moves and releases end up. The free functions drive the context menu of a plain widget
 * and the global clipboard, and closeMenu() finishes what rightClick() starts.
 */
#include "controltestwindow.h"

#include "uibasewindow.h"
#include "uicontrol.h"
#include "uimenu.h"
#include "xmluibuilder.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGraphicsLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QWindow>

namespace viewkittest {

ControlWindow::ControlWindow(const QByteArray& controls, const QSize& size)
{
    // The controls are pasted in verbatim, so they must be well-formed XML. The default size gives
    // fixSize="400,300".
    const QByteArray file = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ui><UIBaseWindow fixSize=\""
                            + QByteArray::number(size.width()) + "," + QByteArray::number(size.height())
                            + "\" backgroundColor=\"255,255,255\" enableWindowShadow=\"false\">" + controls
                            + "</UIBaseWindow></ui>";
    m_window = XmlUIBuilder::createFromFile(m_dir.write("window.xml", file), static_cast<UIBaseWindow*>(nullptr));
    if (!m_window)
        return;
    m_window->move(40, 40);
    m_window->show();
    m_window->activateWindow();
    QApplication::setActiveWindow(m_window);
    // Activation arrives through the event loop, hence the wait. Activating the layout then
    // applies pending geometry, so the first viewPoint() doesn't map a control that has not been
    // placed yet.
    if (QTest::qWaitForWindowActive(m_window))
        m_window->rootContainter()->layout()->activate();
}

ControlWindow::~ControlWindow()
{
    // A window that was already deleted leaves the QPointer null, and deleting null does nothing.
    // The window goes before m_dir, as members are destroyed after this body.
    delete m_window;
}

bool ControlWindow::isReady() const
{
    return m_window && m_window->isActiveWindow();
}

QPoint ControlWindow::viewPoint(const UIControl* control, const QPointF& local) const
{
    // The result is in whole pixels, so a fractional local point doesn't survive exactly.
    return m_window->mapFromScene(control->mapToScene(local));
}

// Through the window system's path, as real input arrives (the view's
// viewport is at the window's origin).
void ControlWindow::mouse(int type, const QPoint& at, int button)
{
    QWindow* handle = m_window->windowHandle();
    switch (type) {
    case QEvent::MouseButtonPress:
        QTest::mousePress(handle, Qt::MouseButton(button), Qt::NoModifier, at);
        break;
    case QEvent::MouseButtonRelease:
        QTest::mouseRelease(handle, Qt::MouseButton(button), Qt::NoModifier, at);
        break;
    default:
        // The button argument is ignored for moves. What makes a move a drag is an earlier press()
        // without its release().
        QTest::mouseMove(handle, at);
        break;
    }
}

void ControlWindow::press(const UIControl* control, const QPointF& local)
{
    mouse(QEvent::MouseButtonPress, viewPoint(control, local), Qt::LeftButton);
}

void ControlWindow::drag(const UIControl* control, const QPointF& local)
{
    mouse(QEvent::MouseMove, viewPoint(control, local), Qt::NoButton);
}

void ControlWindow::release(const UIControl* control, const QPointF& local)
{
    mouse(QEvent::MouseButtonRelease, viewPoint(control, local), Qt::LeftButton);
}

void ControlWindow::click(const UIControl* control, const QPointF& local)
{
    press(control, local);
    release(control, local);
}

void ControlWindow::hover(const UIControl* control, const QPointF& local)
{
    mouse(QEvent::MouseMove, viewPoint(control, local), Qt::NoButton);
}

void ControlWindow::hoverAway()
{
    // Two pixels in from the bottom right corner: (398, 298) in a 400 x 300 window.
    mouse(QEvent::MouseMove, QPoint(m_window->width() - 2, m_window->height() - 2), Qt::NoButton);
}

void ControlWindow::type(const QString& text)
{
    // QTest's key helpers take Latin-1 only; an input method delivers the
    // rest as text with no key, surrogate pairs whole.
    for (int i = 0; i < text.size(); ++i) {
        // A character outside the basic plane takes two units, and the extra step below skips its
        // second half. A lone high surrogate at the end goes out as one unit.
        const int units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, units);
        i += units - 1;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
        QApplication::sendEvent(m_window, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
        QApplication::sendEvent(m_window, &release);
    }
}

QImage ControlWindow::grab() const
{
    return m_window->grab().toImage();
}

OpenedMenu rightClick(QWidget* editor)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), editor->mapToGlobal(QPoint(5, 5)));
    // A text edit takes its requests through its viewport.
    auto* area = qobject_cast<QAbstractScrollArea*>(editor);
    QApplication::sendEvent(area ? area->viewport() : editor, &event);
    OpenedMenu opened;
    // The popup is looked up after sendEvent() has returned, so this finds a menu that opens
    // without blocking. Another kind of popup fails the cast and counts as no menu.
    opened.menu = qobject_cast<UIMenu*>(QApplication::activePopupWidget());
    if (!opened.menu)
        return opened;
    for (QAction* action : opened.menu->actions()) {
        if (action->isSeparator())
            continue;
        opened.names << action->objectName();
        if (action->isEnabled())
            opened.enabled << action->objectName();
    }
    return opened;
}

void closeMenu(OpenedMenu& opened)
{
    if (opened.menu)
        opened.menu->close();
    // The menu's deferred deletion would otherwise wait for the event loop. This flushes the
    // pending deletions of other objects too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void putOnClipboard(const QString& text, const QString& otherFormat)
{
    // The clipboard takes ownership of the data, so it is not deleted here.
    auto* data = new QMimeData;
    if (!text.isEmpty())
        data->setText(text);
    if (!otherFormat.isEmpty())
        data->setData(otherFormat, "x");
    QApplication::clipboard()->setMimeData(data);
}

} // namespace viewkittest
