#pragma once
// A scrolling grid of equal cells over the rows of a QStandardItemModel:
// one view item per row that a prototype takes (there is no built-in one;
// rows every prototype declines get no cell), with click signals that name
// the model row.

#include "uiabstractitemview.h"

class UIGridContainer;
class UIInternalGridControlPrivate;

class VIEWKIT_EXPORT UIInternalGridControl : public UIAbstractItemView {
    Q_OBJECT

public:
    enum SpacingExpandFlags : int { SpacingExpandHorizonal = 1, SpacingExpandVertical = 2 };
    Q_ENUM(SpacingExpandFlags)

    explicit UIInternalGridControl(QGraphicsItem* parent = nullptr);
    ~UIInternalGridControl() override;

    // In front of the others; the grid owns it.
    void addItemPrototype(UIAbstractViewItem* prototype);
    // Deletes every prototype.
    void clearPrototype();
    // Four comma-separated numbers: left, top, right, bottom. Any other
    // count changes nothing. Reads back empty.
    void setPadding(const QString& padding);
    QString padding() const;
    void setSpacing(int spacing);
    int spacing() const;
    void setItemSize(const QSize& size);
    // The cell of that model item, or null.
    UIAbstractViewItem* viewItem(QStandardItem* item) const;
    UIGridContainer* container() const;

Q_SIGNALS:
    void itemClicked(int index);
    void itemDoubleClicked(int index);
    void contextMenu(int index);
    void itemRightClicked(int index);

public Q_SLOTS:
    void on_itemSelected();

    void modelReset() override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void rowsRemoved(const QModelIndex& parent, int start, int end) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void itemChanged(QStandardItem* item) override;

protected:
    UIInternalGridControl(UIInternalGridControlPrivate& d, QGraphicsItem* parent);

    UIAbstractViewItem* createViewItem(QStandardItem* item) override;
    void resetItems() override;

private:
    UI_DECLARE_PRIVATE(UIInternalGridControl)
    void init();
    // The cell position of the first cell whose row is at or after `row`.
    int cellAtOrAfter(int row) const;
    int cellOf(const QStandardItem* item) const;
    int rowOfCell(int cell) const;
    void relayout();
};
