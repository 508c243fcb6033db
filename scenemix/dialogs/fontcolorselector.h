#pragma once
// A grid of colour blocks, row by row from the colour table resource (or
// the `data` property): hovering a block reports it and frames it,
// pressing it selects it. The control sizes itself to its blocks, gaps and
// margins. A gap belongs to the block left of it or above it.

#include "uicontrol.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QVariant>

class FontColorSelector : public UIControl {
    Q_OBJECT
    Q_PROPERTY(QList<QVariant> data READ data WRITE setData)
    Q_PROPERTY(QSizeF blockSize READ blockSize WRITE setBlockSize)
    Q_PROPERTY(QSizeF gapSize READ gapSize WRITE setGapSize)
    Q_PROPERTY(QMargins margins READ margins WRITE setSelectorMargins)

public:
    explicit FontColorSelector(QGraphicsItem* parent = nullptr);
    ~FontColorSelector() override;

    static UIControl* creatorOfFontColorSelector(UIControl* parent);

    // Flat: "row", the row's colour count, its colours (colours when read;
    // AARRGGBB hexadecimal text, alpha ignored, when set).
    QList<QVariant> data() const;
    void setData(const QList<QVariant>& data);
    QSizeF blockSize() const { return m_blockSize; }
    void setBlockSize(const QSizeF& size);
    QSizeF gapSize() const { return m_gapSize; }
    void setGapSize(const QSizeF& size);
    void setSelectorMargins(const QMargins& margins);

    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_columns; }
    // The colour under a point of the control, or an invalid colour.
    QColor colorAt(const QPointF& pos) const;
    QRectF hoverRect() const { return m_hoverRect; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void sizeChanged(QSizeF sz);
    void updateSize();
    void colorEnter(QColor color);
    void colorSelected(QColor color);

public Q_SLOTS:
    void on_updateSize();

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void loadColorTable();
    // Row and column of the block under `pos`; false for none.
    bool hitTest(const QPointF& pos, int* row, int* column) const;
    QRectF blockRect(int row, int column) const;

    QList<QList<QColor>> m_rows;
    int m_columns = 0;
    QSizeF m_blockSize{20, 10};
    QSizeF m_gapSize{4, 4};
    QRectF m_hoverRect;
};
