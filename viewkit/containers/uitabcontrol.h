#pragma once
// A row of equally wide tabs, each a frame image with a text and an optional
// icon; one tab is current. It owns no pages: callers switch a stacked
// control from selectChanged.

#include "uicontrol.h"

#include <QColor>
#include <QVariant>

class UIFrameControl;
class UITabControlPrivate;

class VIEWKIT_EXPORT UITabControl : public UIControl {
    Q_OBJECT
    Q_PROPERTY(int tabCount READ tabCount)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex)
    Q_PROPERTY(QString tabImage READ tabImage WRITE setTabImage)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize)

public:
    explicit UITabControl(QGraphicsItem* parent = nullptr);
    ~UITabControl() override;

    static UIControl* creatorOfUITabControl(UIControl* parent);

    // -1 (or any index outside the row) appends. icoPath is the normal icon,
    // optionally followed by "|" and the icon of the current tab. A tooltip
    // shows when the mouse rests on the tab. Returns the number of tabs
    // after the insertion.
    Q_INVOKABLE int insertItem(int index, QString text, QString icoPath, QString toolTip);
    // The current tab removed, the first tab becomes current and selectChanged
    // tells it.
    Q_INVOKABLE void removeTab(int index);

    // Emits selectChanged(index) in every case, also for a refused index.
    void setCurrentIndex(int index);
    int currentIndex() const;
    int tabCount() const;
    void setTabImage(const QString& path);
    QString tabImage() const;
    QString itemText(int index) const;
    void setItemText(int index, const QString& text);
    QColor itemTextColor(int index) const;
    void setItemTextColor(int index, const QColor& color);
    void setFontSize(int pixelSize);
    int fontSize() const;
    // Appends a tab per map ("text", "imagePath", "toolTip"), then makes the
    // first tab current.
    void setData(const QList<QVariant>& data);

    // The tab under a point of the control, -1 for none; agrees with the layout.
    int tabAt(const QPointF& pos) const;
    // The tab's frame (its geometry is the tab's rectangle), null out of range.
    UIFrameControl* tabFrame(int index) const;

    static TypeElement<UIControlCreator> s_creatorUITabControl;

Q_SIGNALS:
    void selectChanged(int newIndex);
    void clickedOnSelectedItem(int selectedItem);

public Q_SLOTS:
    void on_item_clicked(UIFrameControl* item);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UITabControl)
    bool select(int index);
    void moveBy(int step);
    void relayout(const QSizeF& size);
    void setHoverIndex(int index);
    int tabWidth(qreal width) const;
};
