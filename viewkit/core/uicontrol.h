#pragma once
// The base of every control: a graphics widget with an optional linear layout,
// fixed sizes, margins and spacing, a drag flag that tells the window whether a
// press drags it, a nested layout file and the ui_setup hook.

#include "typeelement.h"
#include "viewkit_global.h"

#include <QColor>
#include <QGraphicsWidget>
#include <QMargins>

#include <memory>

class QGraphicsView;
class UIControlPrivate;
class XmlUIBuilder;

class VIEWKIT_EXPORT UIControl : public QGraphicsWidget {
    Q_OBJECT
    // These shadow the graphics widget's own width, height, layout, visible and
    // preferredSize: layout files mean the control's versions.
    Q_PROPERTY(int height READ height WRITE setHeight)
    Q_PROPERTY(int width READ width WRITE setWidth)
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing)
    Q_PROPERTY(int itemSpacing READ itemSpacing WRITE setItemSpacing)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(QMargins margins READ margins WRITE setMargins)
    Q_PROPERTY(DragFlag dragFlag READ dragFlag WRITE setDragFlag)
    Q_PROPERTY(QString xmlPath READ xmlPath WRITE setXmlPath)
    Q_PROPERTY(LayoutType layout READ layoutType WRITE setLayout)
    Q_PROPERTY(int fixHeight READ fixHeight WRITE setFixHeight)
    Q_PROPERTY(int fixWidth READ fixWidth WRITE setFixWidth)
    Q_PROPERTY(QSizeF fixSize READ fixSize WRITE setFixSize)
    Q_PROPERTY(qreal minWidth READ minimumWidth WRITE setMinimumWidth)
    Q_PROPERTY(qreal maxWidth READ maximumWidth WRITE setMaximumWidth)
    Q_PROPERTY(qreal preferredWidth READ preferredWidth WRITE setPreferredWidth)
    Q_PROPERTY(qreal minHeight READ minimumHeight WRITE setMinimumHeight)
    Q_PROPERTY(qreal maxHeight READ maximumHeight WRITE setMaximumHeight)
    Q_PROPERTY(qreal preferredHeight READ preferredHeight WRITE setPreferredHeight)
    Q_PROPERTY(QSizeF minSize READ minimumSize WRITE setMinimumSize)
    Q_PROPERTY(QSizeF maxSize READ maximumSize WRITE setMaximumSize)
    Q_PROPERTY(QSizeF preferredSize READ preferredSize WRITE setPreferredSize)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible)
    Q_PROPERTY(QString toolTip READ toolTip WRITE setToolTip)

public:
    // Fixed underlying type: an unknown key in a layout file writes -1.
    enum LayoutType : int { None = 0, VBox = 1, HBox = 2 };
    Q_ENUM(LayoutType)
    enum DragFlag : int { Drag = 1, NotDrag = 2, DragWithParent = 3 };
    Q_ENUM(DragFlag)

    explicit UIControl(QGraphicsItem* parent = nullptr);
    ~UIControl() override;

    static UIControl* creatorOfUIControl(UIControl* parent);

    // width rounds, height truncates: callers everywhere rely on the difference.
    int width() const;
    int height() const;
    void setWidth(int width);
    void setHeight(int height);

    void setFixSize(const QSizeF& size);
    void setFixWidth(int width);
    void setFixHeight(int height);

    LayoutType layoutType() const;
    void setLayout(LayoutType type);
    virtual void setLayout(QGraphicsLayout* layout);
    virtual QGraphicsLayout* layout() const;

    Q_INVOKABLE virtual int insertItem(UIControl* item, int index = -1);
    Q_INVOKABLE virtual void addItem(UIControl* item);
    Q_INVOKABLE virtual void removeItem(UIControl* item);

    QMargins margins() const;
    void setMargins(const QMargins& margins);
    int spacing() const;
    void setSpacing(int spacing);

    // Act on the parent's linear layout, so they work only once this control is in it.
    void setItemSpacing(int spacing);
    void setAlignment(Qt::Alignment alignment);

    DragFlag dragFlag() const;
    void setDragFlag(DragFlag flag);
    virtual DragFlag hitTestOnMe(const QPointF& pos) const;

    QColor backgroundColor() const;
    void setBackgroundColor(QColor color);

    virtual QString toolTip() const;
    virtual void setToolTip(const QString& text);

    // The first view of the control's scene, or null.
    QGraphicsView* graphicsView() const;
    // Control coordinates to screen coordinates; (0, 0) outside a shown scene.
    QPoint mapToGlobal(const QPoint& pos) const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    static TypeElement<UIControlCreator> s_creatorUIControl;

protected:
    UIControl(UIControlPrivate& d, QGraphicsItem* parent);

    // Builds the nested layout file, then runs ui_setup. The layout builder
    // calls it once per control it made.
    void do_ui_setup();
    virtual void ui_setup();

    UIControlPrivate* uiPrivate() const { return m_d.get(); }

private:
    friend class XmlUIBuilder;

    int itemSpacing() const;
    Qt::Alignment alignment() const;
    QSizeF fixSize() const;
    int fixWidth() const;
    int fixHeight() const;
    QString xmlPath() const;
    void setXmlPath(const QString& path);

    std::unique_ptr<UIControlPrivate> m_d;
};
