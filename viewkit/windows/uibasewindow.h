#pragma once
// The frameless window every window of the system is: a graphics view with a
// scene of its own whose control tree is the whole content. Presses on
// controls that allow dragging move the window, the thin border resizes it
// when its size is not fixed; the window deletes itself when closed.

#include "framehittest.h"
#include "typeelement.h"
#include "viewkit_global.h"

#include <QColor>
#include <QGraphicsView>

#include <memory>

class UIBaseWindowPrivate;
class UIControl;
class XmlUIBuilder;

class VIEWKIT_EXPORT UIBaseWindow : public QGraphicsView {
    Q_OBJECT
    Q_PROPERTY(QSize fixSize READ fixSize WRITE setFixSize)
    Q_PROPERTY(QSize defaultSize READ defaultSize WRITE setDefaultSize)
    Q_PROPERTY(QString windowTitle READ windowTitle WRITE setWindowTitle)
    Q_PROPERTY(QString windowIcon READ windowIcon WRITE setWindowIcon)
    Q_PROPERTY(bool backgroundTranslucent READ backgroundTranslucent WRITE setBackgroundTranslucent)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(bool roundCorner READ roundCorner WRITE setRoundCorner)
    Q_PROPERTY(bool enableWindowShadow READ enableWindowShadow WRITE setEnableWindowShadow)
    Q_PROPERTY(QString backgroundImage READ backgroundImage WRITE setBackgroundImage)

public:
    explicit UIBaseWindow(QWidget* parent = nullptr);
    ~UIBaseWindow() override;

    static UIBaseWindow* creatorOfUIBaseWindow(UIBaseWindow* parent);

    // The content container that window files build into (spelled so).
    UIControl* rootContainter() const;

    QSize fixSize() const;
    void setFixSize(const QSize& size);
    QSize defaultSize() const;
    void setDefaultSize(const QSize& size);
    QString windowIcon() const;
    void setWindowIcon(const QString& path);
    using QWidget::setWindowIcon;
    bool backgroundTranslucent() const;
    void setBackgroundTranslucent(bool on);
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& color);
    bool roundCorner() const;
    // Takes effect at the next resize.
    void setRoundCorner(bool on);
    bool enableWindowShadow() const;
    void setEnableWindowShadow(bool on);
    QString backgroundImage() const;
    void setBackgroundImage(const QString& path);

    // What a press at pos (window coordinates) means: a border resizes, the
    // caption moves, and over the content the control under the point decides
    // through hitTestOnMe, asking up its parents while they say DragWithParent.
    HitArea nonClientHitTest(const QPoint& pos) const;

    void showActive();
    void showNoActive();
    // Window-modal; returns once the window is closed or hidden.
    void showModal(bool activate = true, bool center = true);
    void showModalAsync(bool activate = true, bool center = true);
    // Centred over the parent widget (the screen without one), then moved
    // clear of the windows the program keeps on top (windowplacement.h).
    void centerWindow();
    void centerWindowInParent();
    void centerWindowInScreen();

    static TypeElement<UIBaseWindowCreator> s_creatorUIBaseWindow;

protected:
    UIBaseWindow(UIBaseWindowPrivate& d, QWidget* parent);

    UIControl* realRootContainter() const;
    // Run by the layout builder at the end of a window build; ends with ui_setup.
    void make_ui_setup();
    virtual void ui_setup();
    // A left press on the caption or a border, before the move or resize
    // starts (the native frame's button-down notification).
    virtual void nonClientPressed(HitArea area);

    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    UIBaseWindowPrivate* uiPrivate() const { return m_d.get(); }

private:
    friend class XmlUIBuilder;

    void init();
    int borderWidth() const;
    HitArea controlHitTest(const QPoint& pos) const;
    bool beginFrameDrag(QMouseEvent* event);
    void startFrameDrag();
    void updateEdgeCursor(const QPoint& pos);
    void endModalLoop();
    // Centred in `area` (global), clear of what the program keeps on top.
    void moveCentredIn(const QRect& area);
    void placeForState(Qt::WindowStates oldState);

    std::unique_ptr<UIBaseWindowPrivate> m_d;
};
