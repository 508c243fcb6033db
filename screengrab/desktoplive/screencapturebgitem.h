#pragma once
// The region picker's frozen, dimmed screen and its input: hovering
// highlights the window under the cursor, a click takes it (or a 1 x 1
// rectangle where no window is), a drag spans a new selection, and presses
// on the selection move and resize it. A release inside the selection
// confirms it; a right click without a selection cancels, one outside the
// selection clears it.

#include <QObject>
#include <QPixmap>
#include <QRect>

#include <memory>

class GLScreenCaptureItem;
class QMouseEvent;
class QPainter;
class ScreenCapture;

class ScreenCapturebgItem : public QObject {
    Q_OBJECT

public:
    enum State { WindowTaken = 0, Drawing = 1, Adjusting = 2, Hovering = 3 };

    explicit ScreenCapturebgItem(ScreenCapture* owner);
    ~ScreenCapturebgItem() override;

    void setBackground(const QPixmap& picture);
    // The picker's own rectangle, (0, 0) and its size.
    void setSceneRect(const QRect& rect);
    int state() const { return m_state; }
    GLScreenCaptureItem* selectionItem() const { return m_selection.get(); }
    // Back to hovering with nothing selected.
    void clear();

    virtual void mousePress(QMouseEvent* event);
    virtual void mouseMove(QMouseEvent* event);
    virtual void mouseRelease(QMouseEvent* event);
    virtual void mouseDoubleClick(QMouseEvent* event);
    virtual void hoverMove(QMouseEvent* event);
    virtual void paint(QPainter* painter);

signals:
    // A selection was confirmed (once); the owner reads it from selectedRect.
    void doCapture();
    void leaveCapture();

private:
    // A left click on the highlighted window takes its rectangle.
    void takeHighlightedWindow(QPoint p);
    void confirm();

    QPixmap m_background;
    std::unique_ptr<GLScreenCaptureItem> m_selection;
    QRect m_sceneRect;
    ScreenCapture* m_owner;
    QPoint m_dragStart; // where the button went down for a new selection
    int m_state = Hovering;
    bool m_confirmed = false;
};
