#pragma once
// A layer manager row: the combine check box and the layer's name, on a
// background that shows hovering and selection. It takes only rows of the
// layer row kind; its check box reports to the window the prototype was
// made for.

#include "uiabstractviewitem.h"

#include <QPointer>

#include "uicheckboxcontrol.h"
#include "uilabelcontrol.h"

class LayersMgrWindow;

class LayerMgrViewItem : public UIAbstractViewItem {
    Q_OBJECT
public:
    // The prototype; the items it makes connect their check box to `window`.
    explicit LayerMgrViewItem(LayersMgrWindow* window);
    LayerMgrViewItem(QStandardItem* item, QGraphicsItem* parent, LayersMgrWindow* window);

    UIAbstractViewItem* createItem(QStandardItem* item, QGraphicsItem* parent) override;
    QSizeF calcPreferredSize(qreal width) const override;
    void selectChanged() override {}
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    UICheckBoxControl* checkBox() const { return m_checkBox; }
    UILabelControl* label() const { return m_label; }

    static constexpr int kDefaultRowHeight = 30;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;

private:
    QPointer<UICheckBoxControl> m_checkBox;
    QPointer<UILabelControl> m_label;
    int m_rowHeight = kDefaultRowHeight;
    QPointer<LayersMgrWindow> m_window;
};
