#pragma once
// The region picker's selection: the rectangle spanned by a drag, its eight
// handles, edge bands and inside, and the editing a drag on them does
// (an edge dragged across the opposite one turns the rectangle over; a move
// stops at the picker's bounds). Also the highlighted window's frame.
// Coordinates are the picker's.

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>

#include <array>

class QMouseEvent;
class QPainter;

class GLScreenCaptureItem : public QObject {
    Q_OBJECT

public:
    enum Handle {
        TopLeft = 0,
        TopRight = 1,
        BottomLeft = 2,
        BottomRight = 3,
        Top = 4,
        Bottom = 5,
        Left = 6,
        Right = 7,
        None = 10,
        Inside = 11,
    };

    GLScreenCaptureItem();
    ~GLScreenCaptureItem() override;

    void setBackground(const QPixmap& picture) { m_background = picture; }
    void setBounds(const QRect& bounds) { m_bounds = bounds; }
    QRect bounds() const { return m_bounds; }

    QRect selection() const { return m_selection; }
    void setSelection(const QRect& selection);
    // The selection spanned by start and end, the smaller coordinates top left.
    void setSpan(QPoint start, QPoint end);
    QRect windowRect() const { return m_windowRect; }
    void setWindowRect(const QRect& rect) { m_windowRect = rect; }
    bool hasWindow() const { return m_hasWindow; }
    void setHasWindow(bool on) { m_hasWindow = on; }

    // What lies at p: a handle, an edge band, the inside or none. An empty
    // selection has none.
    Handle hitTest(QPoint p) const;
    static Qt::CursorShape cursorOf(Handle handle);
    // The handle squares of the current selection, in handle order.
    std::array<QRect, 8> handleRects() const;

    // A press at p: remembers the hit, the selection and the offset to it;
    // answers the cursor of the hit.
    Qt::CursorShape pressAt(QPoint p);
    // The button held at p: edits the selection by the handle pressed.
    void dragTo(QPoint p);
    Handle pressedHandle() const { return m_handle; }

    virtual void paint(QPainter* painter);
    virtual int mousePress(QMouseEvent* event);
    virtual void mouseRelease(QMouseEvent* event);
    virtual void mouseMove(QMouseEvent* event);

private:
    enum Crossing { CrossedRight = 0, CrossedLeft = 1, CrossedTop = 2, CrossedBottom = 3 };

    enum class Edge { Near, Far }; // left or top, right or bottom
    // One edge of one axis dragged to `to`.
    void dragEdge(Qt::Orientation axis, Edge edge, int to);
    void moveBy(QPoint p);

    QPoint m_start;
    QPoint m_end;
    QPixmap m_background;
    Handle m_handle = None;
    QRect m_pressRect;
    double m_pressOffsetX = 0;
    double m_pressOffsetY = 0;
    QRect m_bounds;
    QRect m_selection;
    QRect m_windowRect;
    std::array<bool, 4> m_crossed{};
    bool m_hasWindow = false;
};
