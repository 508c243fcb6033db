#pragma once
// The region picker: a frameless window over the whole desktop showing a
// frozen, dimmed picture of it, in which the anchor picks a window or drags
// a rectangle. It reports once through sigFinished and deletes itself.
// It leaves the clipboard alone and never pulls the keyboard focus back
// from another window; Escape cancels while it has the focus.

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>

class ScreenCapturebgItem;
class X11Windows;

class ScreenCapture : public QWidget {
    Q_OBJECT

public:
    // `windows` finds the window under the cursor (none without it); it
    // must outlive the picker.
    explicit ScreenCapture(X11Windows* windows = nullptr);
    ~ScreenCapture() override;

    // Freezes the desktop and covers it; false when there is no screen.
    bool startCapture();
    // The confirmed rectangle in desktop coordinates.
    QRect selectedRect() const { return m_selectedRect; }
    ScreenCapturebgItem* backgroundItem() const { return m_bgItem; }

    // For the background item, in the picker's coordinates.
    void setSelectedRect(const QRect& rect);
    QRect lastRect() const { return m_lastRect; }
    void forgetWindows();
    // Highlights the window under pos (picker coordinates).
    void updateHighlight(QPoint pos);

signals:
    void sigFinished(bool finished);

public slots:
    // A confirmed selection: reports true and closes.
    void confirmCapture();
    // Cancels: reports false and closes.
    void closeWindow();
    // Raises the picker again (without taking the focus).
    Q_INVOKABLE void bringToTop();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The rectangle (picker coordinates) of the window under pos, or empty.
    QRect windowUnderCursor(QPoint pos);
    void closeCapture();

    X11Windows* m_windows;
    ScreenCapturebgItem* m_bgItem = nullptr;
    QRect m_selectedRect;
    uint64_t m_hoverWindow = 0;
    uint64_t m_lastWindow = 0;
    QRect m_lastRect;
    bool m_finished = false;
    bool m_closing = false;
};
