#pragma once
// The text layer's item: the text in the layer's font (scaled from canvas
// to preview points) and colour, drawn by a text item inside the layer. Its
// size follows the text and is never changed with the mouse.

#include "basiclayer.h"
#include "cmlayer.h"
#include "fontinfoconfig.h"

class QGraphicsTextItem;
class TextLayerPrivate;

class TextLayer : public BasicLayer {
    Q_OBJECT
public:
    TextLayer(QGraphicsItem* parent, PreviewCenterData* center);
    ~TextLayer() override;

    int layerType() const override { return CMLayer::TypeText; }
    void showMenu() override;
    // The measured size of the text.
    void contentSize(QSize& size) const override;

    QString text() const;
    FontInfoConfig fontInfo() const;
    int alignment() const;
    void setContent(const QString& text, const QFont& font, const QColor& color, int alignment);
    void emitInfoChanged();
    QGraphicsTextItem* textItem() const;

signals:
    void sigInfoChanged(FontInfoConfig config, QString content);

public slots:
    void onEdit();
    void onDelete();
    // The font, colour and text chosen in the text window: the layer takes
    // the text's size and announces both.
    void on_fontOrColorChanged(FontInfoConfig f1, QString key);
    void on_geometryChanged(QRectF rc);

private:
    UI_DECLARE_PRIVATE(TextLayer)
};
