/*
 * Sizes and paints the inline pictures of a text edit. Layout asks intrinsicSize how much room a
 * picture gets, which is its natural size limited to the width left in its column, and drawObject
 * later paints it into the resulting rectangle. Both find the picture through imageForFormat.
 * drawObject also keeps the table of zoom icon rectangles current, so the mouse handling sees what
 * was last painted.
 */
#include "guitextimageobject.h"

#include "richtextresources.h"
#include "richtexttuning.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>

GuiTextImageObject::GuiTextImageObject(QTextEdit* owner)
    : QObject(owner)
    , m_owner(owner)
{
    // Comes before the icons are loaded, since they are read from the program's resources.
    richtext::initRichTextResources();
    m_zoomNormal = QPixmap(QStringLiteral(":/theme/guiextend/gui_zoom_normal.png"));
    m_zoomHover = QPixmap(QStringLiteral(":/theme/guiextend/gui_zoom_hover.png"));
}

void GuiTextImageObject::setZoomIconHovered(bool hovered)
{
    if (m_zoomIconHovered != hovered)
        m_zoomIconHovered = hovered;
}

QImage GuiTextImageObject::imageForFormat(QTextDocument* doc, const QTextFormat& format)
{
    QString name = format.stringProperty(QTextFormat::ImageName);
    if (name.startsWith(QLatin1String(":/")))
        name.prepend(QLatin1String("qrc"));
    const QVariant resource = doc->resource(QTextDocument::ImageResource, richtext::resourceUrl(name));
    // Both types occur: the widget's loadResource answers with a QImage, while its animation pass
    // stores each new frame as a QPixmap.
    if (resource.userType() == QMetaType::QImage)
        return resource.value<QImage>();
    if (resource.userType() == QMetaType::QPixmap)
        return resource.value<QPixmap>().toImage();
    return QImage();
}

QSize GuiTextImageObject::fittedSize(int maxWidth, QTextDocument* doc, const QTextFormat& format)
{
    QSize natural;
    // Both properties are needed; with one alone the picture's own size is used. A picture of 800
    // x 600 with maxWidth 400 gets scale 0.5 and becomes 400 x 300, while one of 300 x 200 stays
    // as it is.
    if (format.hasProperty(QTextFormat::ImageWidth) && format.hasProperty(QTextFormat::ImageHeight))
        natural = QSize(int(format.doubleProperty(QTextFormat::ImageWidth)),
                        int(format.doubleProperty(QTextFormat::ImageHeight)));
    else
        natural = imageForFormat(doc, format).size();
    if (natural.width() <= maxWidth)
        return natural;
    // The test for 0 avoids a division by zero.
    const double scale = natural.width() == 0 ? 1.0 : double(maxWidth) / natural.width();
    return QSize(qRound(natural.width() * scale), qRound(natural.height() * scale));
}

namespace {

// The innermost table around a document position, if any. Layout asks for
// picture sizes often (each time a line is shaped): no cursor is made here.
QTextTable* enclosingTable(QTextDocument* doc, int position)
{
    // Starts at the innermost frame and goes outwards; the root frame has no parent, which ends
    // the loop.
    for (QTextFrame* frame = doc->frameAt(position); frame; frame = frame->parentFrame()) {
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return table;
    }
    return nullptr;
}

} // namespace

QSizeF GuiTextImageObject::intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format)
{
    // The column is the widget's width less both document margins, a visible scroll bar, the
    // block's left margin and, in a table, the table margins and cell padding. For example, 500 -
    // 2 * 4 - 12 - 20 leaves 460 outside a table.
    int width = int(m_owner->width() - 2 * doc->documentMargin());
    const QScrollBar* bar = m_owner->verticalScrollBar();
    if (bar && bar->isVisible())
        width -= bar->width();
    const QTextBlock block = doc->findBlock(posInDocument);
    width = int(width - block.blockFormat().leftMargin());
    if (QTextTable* table = enclosingTable(doc, posInDocument)) {
        const QTextTableCellFormat cell = table->cellAt(posInDocument).format().toTableCellFormat();
        const QTextTableFormat tableFormat = table->format();
        const int cellExtra =
            int(cell.leftPadding() + richtext::tuning::kTableCellExtraWidth + cell.rightPadding() + 1.0);
        width -= int(tableFormat.leftMargin() + tableFormat.rightMargin() + cellExtra);
    }
    return QSizeF(fittedSize(width, doc, format));
}

void GuiTextImageObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                                    const QTextFormat& format)
{
    const QImage image = imageForFormat(doc, format);
    if (image.isNull()) {
        // Drops the rectangle of an earlier painting, so that no icon is offered where no picture
        // is drawn.
        m_zoomRects.remove(posInDocument);
        return;
    }
    // A picture shown at its own size is drawn directly, without the cost of smooth scaling.
    if (image.size() == rect.size().toSize())
        painter->drawImage(rect.topLeft(), image);
    else
        painter->drawImage(rect.topLeft(), image.scaledToWidth(int(rect.width()), Qt::SmoothTransformation));

    // An 800 wide picture drawn 400 wide can get an icon; drawn 800 wide it gets none, as there is
    // nothing to enlarge.
    if (!m_hasZoomIcon || image.height() < richtext::tuning::kZoomIconMinPictureHeight ||
        rect.width() >= image.width()) {
        // A picture now drawn without an icon offers none.
        m_zoomRects.remove(posInDocument);
        return;
    }
    m_zoomRects.insert(posInDocument, rect);
    // The hover flag is shared by the pictures, so the position picks out the one under the mouse.
    const bool hovered = m_zoomIconHovered && m_hoveredPosition == posInDocument;
    const QPixmap& icon = hovered ? m_zoomHover : m_zoomNormal;
    painter->drawPixmap(QRectF(rect.right() - icon.width(), rect.bottom() - icon.height(), icon.width(), icon.height()),
                        icon, QRectF(icon.rect()));
}
