/*
 * Lays out the items of a grid in columns of equal cells and sizes the container to hold all rows.
 * The setters only store their values, which take effect at the next layoutItems(). Width left
 * over goes to the gaps between columns, while rows stay exactly one spacing apart.
 */
#include "uigridcontainer.h"

#include "uigridcontainer_p.h"

UIGridContainer::UIGridContainer(QGraphicsItem* parent)
    : UIAbstractItemContainer(*new UIGridContainerPrivate, parent)
{
}

UIGridContainer::~UIGridContainer() = default;

QMargins UIGridContainer::padding() const
{
    const UIGridContainerPrivate* d = d_func();
    return QMargins(d->paddingLeft, d->paddingTop, d->paddingRight, d->paddingBottom);
}

void UIGridContainer::setPadding(const QMargins& padding)
{
    UIGridContainerPrivate* d = d_func();
    d->paddingLeft = padding.left();
    d->paddingTop = padding.top();
    d->paddingRight = padding.right();
    d->paddingBottom = padding.bottom();
}

int UIGridContainer::spacing() const
{
    return d_func()->spacing;
}

void UIGridContainer::setSpacing(int spacing)
{
    d_func()->spacing = spacing;
}

QSizeF UIGridContainer::itemSize() const
{
    return d_func()->itemSize;
}

void UIGridContainer::setItemSize(const QSizeF& size)
{
    d_func()->itemSize = size;
}

void UIGridContainer::layoutItems(const QSizeF& size, int)
{
    const UIGridContainerPrivate* d = d_func();
    if (size.isNull())
        return;
    // Whole pixels throughout, each step cut towards zero.
    const int w = int(size.width());
    const int iw = int(d->itemSize.width());
    const int ih = int(d->itemSize.height());
    const int s = d->spacing;
    const int pl = d->paddingLeft;
    const int pr = d->paddingRight;
    const int inner = w - pl - pr;
    // The spacing is added once because n cells have only n - 1 gaps: an inner width of 290 with
    // cells of 60 and spacing 5 gives 295 / 65 = 4.
    int n = iw + s > 0 ? (inner + s) / (iw + s) : 0;
    // Narrower than one cell: one column rather than none.
    n = qMax(n, 1);
    const int count = viewItemCount();
    const int rows = count / n + (count % n ? 1 : 0);

    const int free = inner - n * iw - s * (n - 1);
    const int m = (pr + free + pl) / (n + 1);
    int gap = s;
    int left = pl;
    // Enough room: side paddings and spacing give way to equal gaps. At width 303 with paddings of
    // 5, four cells of 60 leave 63, so the gap is 63 / 5 = 12 and the rest of 3 moves the left
    // edge to 13.
    if (m > 0) {
        gap = (w - n * iw) / (n + 1);
        const int rest = qMax(0, w - n * iw - (n + 1) * gap);
        left = gap + rest / 2;
    } else if (n > 1) {
        // Too little to share with the edges: at width 258 without paddings, free is 3 and each of
        // the three gaps grows from 5 to 6.
        const int extra = free / (n - 1);
        gap = extra > 0 ? s + extra : s;
    }

    for (int j = 0; j < count; ++j) {
        UIAbstractViewItem* item = viewItemAt(j);
        // A missing item leaves its cell blank; those after it keep their places.
        if (!item)
            continue;
        const int column = j % n;
        const int row = j / n;
        item->setGeometry(QRectF(left + column * (iw + gap), d->paddingTop + row * (ih + s), iw, ih));
    }
    // No rows: the paddings alone.
    resize(size.width(), ih * rows + qMax(rows - 1, 0) * s + d->paddingTop + d->paddingBottom);
}
