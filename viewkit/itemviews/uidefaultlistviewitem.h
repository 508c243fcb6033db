#pragma once
// The list's built-in item: its row's text on one line, with the row text
// as tooltip, on a background that shows selection and hovering.

#include "uiabstractviewitem.h"

class UIDefaultListViewItemPrivate;
class UILabelControl;

class VIEWKIT_EXPORT UIDefaultListViewItem : public UIAbstractViewItem {
    Q_OBJECT

public:
    // The prototype.
    UIDefaultListViewItem();
    UIDefaultListViewItem(QStandardItem* item, QGraphicsItem* parent);
    ~UIDefaultListViewItem() override;

    // Takes every row.
    UIAbstractViewItem* createItem(QStandardItem* item, QGraphicsItem* parent) override;
    // 24 high at any width.
    QSizeF calcPreferredSize(qreal width) const override;
    bool rebind(QStandardItem* item) override;
    void dataChanged() override;
    void activated() override;

    // Shows the bound row's text (laid out now if it was waiting).
    UILabelControl* label() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    UIDefaultListViewItem(UIDefaultListViewItemPrivate& d, QStandardItem* item, QGraphicsItem* parent);

    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    UI_DECLARE_PRIVATE(UIDefaultListViewItem)
    void init();
    void showModelItem();
    void queueText();
    void layOutText();
    static void layOutQueuedTexts();
};
