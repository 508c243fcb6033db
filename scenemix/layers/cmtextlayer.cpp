/*
 * Renders the layer's text into one picture ahead of time, so that composing a frame is a single
 * blend. Changes of text or font end in renderLines, which measures the lines, draws them into a
 * closely fitting picture and stores lines, picture and offset together in m_rendered. paint
 * copies picture and offset out and draws at the picture's own size: the scale factors move the
 * text but do not resize it.
 */
#include "cmtextlayer.h"

#include "framecanvas.h"
#include "layeritembinding.h"
#include "scenegeometry.h"
#include "scenemixtuning.h"
#include "settings.h"

#include <QFontMetricsF>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Room around the glyph boxes for antialiasing and italic overhang.
constexpr int kRenderPaddingPx = 2;

} // namespace

CMTextLayer::CMTextLayer() = default;

CMTextLayer::~CMTextLayer() = default;

void CMTextLayer::bindItem(LayerItemBinding* item)
{
    CMBasicLayer::bindItem(item);
    if (item && item->itemObject())
        connect(item->itemObject(), SIGNAL(sigInfoChanged(FontInfoConfig, QString)), this,
                SLOT(onInfoChanged(FontInfoConfig, QString)), Qt::UniqueConnection);
}

bool CMTextLayer::save(const QString& prefix, Settings& store) const
{
    const QFont& font = m_fontInfo.font();
    const QColor& color = m_fontInfo.color();
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    store.setValue(QStringLiteral("%1/type").arg(prefix), QString::number(TypeText));
    store.setValue(QStringLiteral("%1/fontfamily").arg(prefix), font.family());
    store.setValue(QStringLiteral("%1/fontsize").arg(prefix), QString::number(font.pointSize()));
    store.setValue(QStringLiteral("%1/fontcolor").arg(prefix),
                   QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue()));
    // The key must keep this exact spelling, because files already saved contain it.
    store.setValue(QStringLiteral("%1/fontblod").arg(prefix), flag(font.bold()));
    store.setValue(QStringLiteral("%1/fontitalic").arg(prefix), flag(font.italic()));
    store.setValue(QStringLiteral("%1/fontunderline").arg(prefix), flag(font.underline()));
    store.setValue(QStringLiteral("%1/text").arg(prefix), textForFile(m_text));
    return CMBasicLayer::save(prefix, store);
}

QString CMTextLayer::textForFile(const QString& text)
{
    // Both kinds of line break are lines here, and "[n]" in the file.
    QString stored = text;
    // Paragraph separators become newlines first, so one replacement covers both: "a", U+2029, "b"
    // is stored as "a[n]b" and comes back with a newline.
    stored.replace(QChar(0x2029), QLatin1Char('\n'));
    return stored.replace(QLatin1Char('\n'), QLatin1String("[n]"));
}

QString CMTextLayer::textFromFile(const QString& stored)
{
    QString text = stored;
    return text.replace(QLatin1String("[n]"), QLatin1String("\n"));
}

QStringList CMTextLayer::splitLines(const QString& text)
{
    // Static, so the pattern is compiled once. Empty parts are kept because a line's index sets
    // its height on the canvas: "a\n\nb" gives three lines, and an empty text gives one empty
    // line.
    static const QRegularExpression breaks(QStringLiteral("[\\x{2029}\\n]"));
    return text.split(breaks, Qt::KeepEmptyParts);
}

int CMTextLayer::measureLineHeight(const QFont& font)
{
    // A text item adds its document margin around the text, so this is more than the font's own
    // height.
    QGraphicsTextItem probe;
    probe.setFont(font);
    probe.setPlainText(QStringLiteral("T"));
    return static_cast<int>(std::trunc(probe.boundingRect().height()));
}

void CMTextLayer::setFontInfo(const FontInfoConfig& config)
{
    m_fontInfo = config;
    // Must precede renderLines, which places each baseline by m_lineHeight.
    m_lineHeight = measureLineHeight(config.font());
    renderLines();
}

void CMTextLayer::setText(const QString& text)
{
    m_text = text;
    renderLines();
}

void CMTextLayer::onInfoChanged(FontInfoConfig config, QString content)
{
    // Compared before the members are overwritten; an equal font, colour and text count as no
    // change.
    if (content != m_text || config.font() != m_fontInfo.font() || config.color() != m_fontInfo.color())
        noteChange();
    m_fontInfo = config;
    m_text = content;
    m_lineHeight = measureLineHeight(config.font());
    // Both values are set by now, so the text is rendered once and not once for each.
    renderLines();
}

QStringList CMTextLayer::lines() const
{
    return m_rendered.lock()->lines;
}

QRect CMTextLayer::canvasRectFor(const QRectF& geometry, double sx, double sy) const
{
    // Only the right edge moves; top-left, where paint anchors the text, stays put.
    return scenegeometry::canvasRectOf(geometry, sx, sy).adjusted(0, 0, scenemix::tuning::kTextCanvasWidening, 0);
}

void CMTextLayer::renderLines()
{
    const QStringList lines = splitLines(m_text);
    const QFont& font = m_fontInfo.font();
    // Measured on an image, so that points convert to pixels as on the canvas.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const QFontMetricsF metrics(font, &device);
    QRectF bounds;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const double baseline = static_cast<double>(m_lineHeight) * (i + 1);
        // The glyph box is relative to the baseline's start and may reach left of 0, so bounds can
        // begin at a negative x.
        bounds |= metrics.boundingRect(lines[i]).translated(0.0, baseline);
        // The whole line box, underline included.
        const double below = std::max(metrics.descent(), metrics.underlinePos() + metrics.lineWidth());
        bounds |= QRectF(0.0, baseline - metrics.ascent(), metrics.horizontalAdvance(lines[i]),
                         metrics.ascent() + below);
    }
    QImage rendered;
    QPoint offset;
    // When all lines are empty the picture stays null and the offset zero.
    if (!bounds.isEmpty()) {
        // toAlignedRect rounds outwards. Bounds from (-0.4, 5.2) to (50.3, 30) become 52 x 25 at
        // (-1, 5), and with the padding 56 x 29 at (-3, 3).
        const QRect area = bounds.toAlignedRect().adjusted(-kRenderPaddingPx, -kRenderPaddingPx, kRenderPaddingPx,
                                                           kRenderPaddingPx);
        rendered = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents; without this, stray pixels would show between the
        // glyphs.
        rendered.fill(Qt::transparent);
        QPainter painter(&rendered);
        painter.setFont(font);
        painter.setPen(m_fontInfo.color());
        // Lets the loop use the coordinates of the measurement. For an area at (-3, 3) the origin
        // lands at (3, -3) in the picture, and paint adds the offset to undo the shift.
        painter.translate(-area.topLeft());
        for (int i = 0; i < lines.size(); ++i)
            painter.drawText(QPoint(0, m_lineHeight * (i + 1)), lines[i]);
        offset = area.topLeft();
    }
    // The painter has ended with the block above, so the finished picture can be moved; the lock
    // covers just these assignments.
    auto held = m_rendered.lock();
    held->lines = lines;
    held->picture = std::move(rendered);
    held->offset = offset;
}

void CMTextLayer::paint(FrameCanvas& canvas, double sx, double sy)
{
    const std::optional<QRect> placed = placeOnCanvasIfVisible(sx, sy);
    if (!placed)
        return;
    QImage rendered;
    QPoint offset;
    {
        const auto held = m_rendered.lock();
        // QImage shares its pixels, so this copy is cheap and stays valid when renderLines stores
        // a new picture.
        rendered = held->picture;
        offset = held->offset;
    }
    canvas.drawPremultiplied(placed->topLeft() + offset, rendered);
}
