#pragma once
// A vertical, scrolling list of the rows of a QStandardItemModel: one view
// item per row, made by the first of the list's prototypes that takes the
// row (the built-in one, at the end, takes every row), with single or
// extended selection, keyboard navigation and click signals. Only the rows
// in sight have items, so the list stays quick with many thousand rows;
// viewItemAt() is null for a row out of sight.

#include "uiabstractitemview.h"

class UIInternalListControlPrivate;
class UIListContainer;

class VIEWKIT_EXPORT UIInternalListControl : public UIAbstractItemView {
    Q_OBJECT

public:
    // 0 is single selection; any other value is extended selection.
    enum SelectMode : int { SingleSelect = 0, MultiSelect = 1 };
    Q_ENUM(SelectMode)

    explicit UIInternalListControl(QGraphicsItem* parent = nullptr);
    ~UIInternalListControl() override;

    // In front of the others; the list owns it.
    void addItemPrototype(UIAbstractViewItem* prototype);
    const QList<UIAbstractViewItem*>& itemPrototypes() const;
    // -1: each item's preferred height. Takes effect at the next layout.
    void setFixItemHeight(int height);
    void setSelectionMode(SelectMode mode);
    // Selects the row and makes it current, scrolling it into view; -1 only
    // deselects the current row.
    void selectIndex(int index);
    // Rows that do not exist are ignored; true selects as selectIndex does,
    // false only clears the row's selected flag.
    void setSelectIndex(int index, bool select);
    int indexSelected() const;
    UIAbstractViewItem* viewItemAt(int index) const;
    UIListContainer* container() const;

Q_SIGNALS:
    void leftButtonClicked(int index);
    void rightButtonClicked(int index);
    void rightButtonMultiClicked(QList<int> selectedIndexs);
    void leftButtonDoubleClicked(int index);
    void selectItemChange(QObject* obj, int child);
    void leftButtonPressed(int index);

public Q_SLOTS:
    // Scrolls just enough to show the selection's edge at `pos`.
    void on_selectPosChanged(int pos);
    void onItemSelected();

    void modelReset() override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void rowsRemoved(const QModelIndex& parent, int start, int end) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void itemChanged(QStandardItem* item) override;

protected:
    UIInternalListControl(UIInternalListControlPrivate& d, QGraphicsItem* parent);
    // For lists whose content does more (drags, drops): `makeContainer`
    // makes the content for the list under construction.
    using ContainerMaker = UIListContainer* (*)(UIInternalListControl* view);
    UIInternalListControl(UIInternalListControlPrivate& d, QGraphicsItem* parent, ContainerMaker makeContainer);

    UIAbstractViewItem* createViewItem(QStandardItem* item) override;
    void resetItems() override;
    void beginBatchInsert() override;
    void endBatchInsert(int first, int last) override;

    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UIInternalListControl)
    void init(ContainerMaker makeContainer);
    void insertModelRows(int first, int last);
};
