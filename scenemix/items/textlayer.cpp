/*
 * Keeps a text with its font and colour and has a child text item draw it. The record holds the
 * font as chosen, while the child gets the version converted by previewFont. A change from outside
 * enters through on_fontOrColorChanged, which measures the text, updates record and child, sizes
 * the layer and then sends the signals. setContent does just the middle step.
 */
#include "textlayer.h"

#include "basiclayer_p.h"
#include "layermenu.h"
#include "scenemixtuning.h"

#include <QGraphicsTextItem>

#include <cmath>

class TextLayerPrivate : public BasicLayerPrivate {
public:
    int alignment = Qt::AlignCenter;
    FontInfoConfig config;
    QString text;
    QGraphicsTextItem* textItem = nullptr;  // a child item
};

TextLayer::TextLayer(QGraphicsItem* parent, PreviewCenterData* center)
    : BasicLayer(*new TextLayerPrivate, parent, center)
{
    TextLayerPrivate* d = d_func();
    // The layer is the parent and deletes this item with itself, so the destructor has nothing to
    // do.
    d->textItem = new QGraphicsTextItem(this);
    d->textItem->setAcceptHoverEvents(false);
    // Presses and double clicks go to the layer.
    d->textItem->setAcceptedMouseButtons(Qt::NoButton);
    setCanEditSize(false);
    setBackgroundColor(QColor(0, 0, 0, 0));
    connect(menu(), &LayerMenu::sigEditTriggered, this, &TextLayer::onEdit);
    connect(menu(), &LayerMenu::sigDeleteTriggered, this, &TextLayer::onDelete);
}

TextLayer::~TextLayer() = default;

void TextLayer::showMenu()
{
    menu()->popupMenu();
}

void TextLayer::contentSize(QSize& size) const
{
    const TextLayerPrivate* d = d_func();
    measureText(d->config.font(), d->text, size);
}

QString TextLayer::text() const
{
    return d_func()->text;
}

FontInfoConfig TextLayer::fontInfo() const
{
    return d_func()->config;
}

int TextLayer::alignment() const
{
    return d_func()->alignment;
}

QGraphicsTextItem* TextLayer::textItem() const
{
    return d_func()->textItem;
}

// Changes neither the layer's size nor tells anyone. A caller that needs either must do it
// afterwards, as on_fontOrColorChanged does, or call emitInfoChanged.
void TextLayer::setContent(const QString& text, const QFont& font, const QColor& color, int alignment)
{
    TextLayerPrivate* d = d_func();
    d->text = text;
    d->config.setFont(font);
    d->config.setColor(color);
    d->alignment = alignment;
    d->textItem->setFont(previewFont(d->config.font()));
    d->textItem->setDefaultTextColor(color);
    d->textItem->setPlainText(text);
}

void TextLayer::emitInfoChanged()
{
    const TextLayerPrivate* d = d_func();
    Q_EMIT sigInfoChanged(d->config, d->text);
}

void TextLayer::onEdit()
{
    Q_EMIT editLayer(this);
}

void TextLayer::onDelete()
{
    Q_EMIT needToBeDelete(this);
}

void TextLayer::on_fontOrColorChanged(FontInfoConfig config, QString text)
{
    QSize measured;
    measureText(config.font(), text, measured);
    setContent(text, config.font(), config.color(), Qt::AlignCenter);
    // The margin is added before truncating, so a fraction in it counts towards the sum: 100 plus
    // 10.5 gives 110.
    setWidth(static_cast<int>(std::trunc(measured.width() + scenemix::tuning::kTextMarginWidth)));
    setHeight(measured.height() + static_cast<int>(scenemix::tuning::kTextMarginHeight));
    update();
    // Sent after both sides are set, so that receivers get the final rectangle. The new size goes
    // out before the new text.
    Q_EMIT sigResized(geometry());
    Q_EMIT sigInfoChanged(d_func()->config, text);
}

void TextLayer::on_geometryChanged(QRectF rc)
{
    setGeometry(rc);
}
