#pragma once
// Renderer of the inline pictures of a rich-text widget. A picture is never
// wider than the text column it stands in (scaled down, aspect kept), is
// taken from the document's image resources by its name, and a picture shown
// scaled down gets a zoom icon in its bottom-right corner whose rectangle is
// remembered for the widget's mouse handling. GUI thread only.

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QRectF>
#include <QTextObjectInterface>

class QTextEdit;

class GuiTextImageObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit GuiTextImageObject(QTextEdit* owner);

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

    void setZoomIconHovered(bool hovered);
    bool isZoomIconHovered() const { return m_zoomIconHovered; }
    void setHoveredPosition(int position) { m_hoveredPosition = position; }
    bool hasZoomIcon() const { return m_hasZoomIcon; }
    void setHasZoomIcon(bool on) { m_hasZoomIcon = on; }
    // The rectangle of the picture last drawn at that document position with
    // a zoom icon; null when none was.
    QRectF zoomIconRect(int position) const { return m_zoomRects.value(position); }

    // The picture of an image format: the document resource of its name
    // (a ":/" name is looked up as "qrc:/..."); null when there is none.
    static QImage imageForFormat(QTextDocument* doc, const QTextFormat& format);
    // The natural size, scaled down (aspect kept) to at most maxWidth wide.
    static QSize fittedSize(int maxWidth, QTextDocument* doc, const QTextFormat& format);

private:
    QTextEdit* m_owner;
    QPixmap m_zoomNormal;
    QPixmap m_zoomHover;
    bool m_zoomIconHovered = false;
    bool m_hasZoomIcon = false;
    int m_hoveredPosition = -1;
    QHash<int, QRectF> m_zoomRects;
};
