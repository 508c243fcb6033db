#pragma once
// The content of a grid: equal cells in rows, inside paddings, with spacing
// between them; the room left over widens the gaps.

#include "uiabstractitemcontainer.h"

#include <QMargins>

class UIGridContainerPrivate;

class VIEWKIT_EXPORT UIGridContainer : public UIAbstractItemContainer {
    Q_OBJECT

public:
    explicit UIGridContainer(QGraphicsItem* parent = nullptr);
    ~UIGridContainer() override;

    // Left, top, right, bottom.
    QMargins padding() const;
    void setPadding(const QMargins& padding);
    int spacing() const;
    void setSpacing(int spacing);
    QSizeF itemSize() const;
    void setItemSize(const QSizeF& size);

    // Every item, whatever `from` says. A grid narrower than one cell has one column.
    void layoutItems(const QSizeF& size, int from) override;

private:
    UI_DECLARE_PRIVATE(UIGridContainer)
};
