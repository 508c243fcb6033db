/*
 * Keeps rows of colours, paints them as a grid of blocks and turns pointer positions into colour
 * signals. The colour table is flattened into the same list the data property takes, so setData
 * alone fills the rows. A change of rows, block size, gaps or margins emits updateSize, whose
 * queued slot works out the fixed size; a resize then emits sizeChanged for the owner. Hovering,
 * pressing and colorAt share hitTest, while blockRect serves both the hover frame and the
 * painting.
 */
#include "fontcolorselector.h"

#include "logger.h"
#include "xmldocument.h"
#include "xmlnodedata.h"

#include <QFile>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

const QString kColorTable = QStringLiteral(":/layout/fontcolors.xml");
const QString kRowMark = QStringLiteral("row");
const QColor kHoverColor(171, 232, 224, 255);

// AARRGGBB as hexadecimal text; the alpha digits do not count.
QColor opaqueColor(const QString& text)
{
    // "80FF0000" becomes 0xFFFF0000, opaque red. Text that is not a hexadecimal number gives an
    // invalid colour, which setData turns into black.
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 16);
    return ok ? QColor::fromRgb(QRgb(value | 0xFF000000u)) : QColor();
}

} // namespace

FontColorSelector::FontColorSelector(QGraphicsItem* parent)
    : UIControl(parent)
{
    setAcceptHoverEvents(true);
    // The control's margins live in its layout.
    setLayout(VBox);
    // Several changes in a row resize once.
    connect(this, &FontColorSelector::updateSize, this, &FontColorSelector::on_updateSize, Qt::QueuedConnection);
    // Must follow the connection above: setData emits updateSize, and an emission made before
    // connecting would be lost together with the first sizing.
    loadColorTable();
}

FontColorSelector::~FontColorSelector() = default;

UIControl* FontColorSelector::creatorOfFontColorSelector(UIControl* parent)
{
    return new FontColorSelector(parent);
}

// A table that cannot be opened or parsed leaves the grid without rows; only a warning is logged.
void FontColorSelector::loadColorTable()
{
    QFile file(kColorTable);
    if (!file.open(QIODevice::ReadOnly)) {
        logWarning("FontColorSelector no colour table");
        return;
    }
    const QByteArray bytes = file.readAll();
    XmlDocument document;
    XmlNodeData* root = document.loadUtf8(bytes.constData(), size_t(bytes.size())) ? document.root() : nullptr;
    if (!root || root->name() != L"ColorRows") {
        logWarning("FontColorSelector colour table does not parse");
        return;
    }
    QList<QVariant> flat;
    for (int i = 0; i < root->childCount(); ++i) {
        XmlNodeData* row = root->childAt(i);
        if (row->name() != L"row")
            continue;
        const QStringList colors =
            QString::fromStdWString(row->attribute(L"colors")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        // The count goes ahead of the colours because setData reads it to know where the row ends.
        flat << kRowMark << uint(colors.size());
        for (const QString& color : colors)
            flat << color;
    }
    setData(flat);
}

QList<QVariant> FontColorSelector::data() const
{
    QList<QVariant> flat;
    for (const QList<QColor>& row : m_rows) {
        flat << kRowMark << uint(row.size());
        for (const QColor& color : row)
            flat << color;
    }
    return flat;
}

void FontColorSelector::setData(const QList<QVariant>& data)
{
    m_rows.clear();
    m_columns = 0;
    m_hoverRect = QRectF();
    for (int i = 0; i < data.size(); ++i) {
        if (data.at(i).toString() != kRowMark)
            continue;
        const int count = i + 1 < data.size() ? int(data.at(i + 1).toUInt()) : 0;
        QList<QColor> row;
        // A count larger than the list takes only the entries that are left.
        for (int j = 0; j < count && i + 2 + j < data.size(); ++j) {
            const QColor color = opaqueColor(data.at(i + 2 + j).toString());
            // Black stands in for unreadable text, so the colours after it keep their columns.
            row << (color.isValid() ? color : QColor(Qt::black));
        }
        // Skips the count and the colours; the loop's own step skips the mark. A row of 2 colours
        // at index 0 moves i to 3, then to 4, where the next mark is expected.
        i += 1 + int(row.size());
        m_columns = std::max(m_columns, int(row.size()));
        m_rows << row;
    }
    Q_EMIT updateSize();
}

void FontColorSelector::setBlockSize(const QSizeF& size)
{
    if (qFuzzyCompare(size.width(), m_blockSize.width()) && qFuzzyCompare(size.height(), m_blockSize.height()))
        return;
    m_blockSize = size;
    Q_EMIT updateSize();
}

void FontColorSelector::setGapSize(const QSizeF& size)
{
    if (qFuzzyCompare(size.width(), m_gapSize.width()) && qFuzzyCompare(size.height(), m_gapSize.height()))
        return;
    m_gapSize = size;
    Q_EMIT updateSize();
}

void FontColorSelector::setSelectorMargins(const QMargins& margins)
{
    if (margins == this->margins())
        return;
    setMargins(margins);
    Q_EMIT updateSize();
}

void FontColorSelector::on_updateSize()
{
    const QMargins m = margins();
    const int rows = rowCount();
    // There is one gap fewer than there are blocks: 10 columns of 20 with gaps of 4 take 10 * 20 +
    // 9 * 4 = 236. Without the zero case an empty grid would get a negative width.
    const qreal width = m_columns > 0 ? m_columns * m_blockSize.width() + (m_columns - 1) * m_gapSize.width() : 0;
    const qreal height = rows > 0 ? rows * m_blockSize.height() + (rows - 1) * m_gapSize.height() : 0;
    setFixSize(QSizeF(width + m.left() + m.right(), height + m.top() + m.bottom()));
}

void FontColorSelector::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    Q_EMIT sizeChanged(size());
}

bool FontColorSelector::hitTest(const QPointF& pos, int* row, int* column) const
{
    if (m_blockSize.isEmpty() || m_columns < 1 || m_rows.isEmpty())
        return false;
    const QMargins m = margins();
    // Points in the left or top margin are clamped to 0 and so count as the first column or row.
    const qreal x = std::max<qreal>(0, pos.x() - m.left());
    const qreal y = std::max<qreal>(0, pos.y() - m.top());
    // Block and gap form one step: with 20 and 4, x = 22 still gives column 0 and x = 45 gives
    // column 1.
    const int c = int(x / (m_blockSize.width() + m_gapSize.width()));
    const int r = int(y / (m_blockSize.height() + m_gapSize.height()));
    // Rows may differ in length, so the column is also checked against its own row, after the row
    // index has been proved valid.
    if (c >= m_columns || r >= rowCount() || c >= m_rows.at(r).size())
        return false;
    *row = r;
    *column = c;
    return true;
}

QColor FontColorSelector::colorAt(const QPointF& pos) const
{
    int row = 0;
    int column = 0;
    return hitTest(pos, &row, &column) ? m_rows.at(row).at(column) : QColor();
}

QRectF FontColorSelector::blockRect(int row, int column) const
{
    const QMargins m = margins();
    return QRectF(m.left() + column * (m_blockSize.width() + m_gapSize.width()),
                  m.top() + row * (m_blockSize.height() + m_gapSize.height()), m_blockSize.width(),
                  m_blockSize.height());
}

void FontColorSelector::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    UIControl::hoverMoveEvent(event);
    int row = 0;
    int column = 0;
    QRectF hover;
    if (hitTest(event->pos(), &row, &column)) {
        // Sent on every move over a block, not just on entering it; the repaint below happens only
        // when the framed block changes.
        Q_EMIT colorEnter(m_rows.at(row).at(column));
        hover = blockRect(row, column).adjusted(-2, -2, 2, 2);
    }
    if (hover != m_hoverRect) {
        m_hoverRect = hover;
        update();
    }
}

void FontColorSelector::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepted even where no block is hit, so that the press does not pass to items underneath.
    event->accept();
    int row = 0;
    int column = 0;
    if (hitTest(event->pos(), &row, &column))
        Q_EMIT colorSelected(m_rows.at(row).at(column));
}

void FontColorSelector::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    UIControl::paint(painter, option, widget);
    if (m_blockSize.isEmpty())
        return;
    // Painted before the blocks: the rectangle is 2 larger on each side, so the block covers its
    // middle and only a frame remains visible.
    if (!m_hoverRect.isEmpty())
        painter->fillRect(m_hoverRect, kHoverColor);
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < m_rows.at(r).size(); ++c)
            painter->fillRect(blockRect(r, c), m_rows.at(r).at(c));
    }
}
