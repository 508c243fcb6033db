#pragma once
// The text layer: lines of text in the layer's font and colour, drawn at the
// top-left of its canvas rectangle (which is 30 pixels wider than its
// geometry), one line height apart. The lines are rendered into a picture on
// the GUI thread whenever they or the font change; the composing thread only
// draws that picture.

#include "cmbasiclayer.h"
#include "fontinfoconfig.h"

#include <QImage>
#include <QPoint>
#include <QStringList>

class CMTextLayer : public CMBasicLayer {
    Q_OBJECT
public:
    CMTextLayer();
    ~CMTextLayer() override;

    int layerType() const override { return TypeText; }
    bool save(const QString& prefix, Settings& store) const override;
    void bindItem(LayerItemBinding* item) override;
    void paint(FrameCanvas& canvas, double sx, double sy) override;

    void setFontInfo(const FontInfoConfig& config);
    const FontInfoConfig& fontInfo() const { return m_fontInfo; }
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    QStringList lines() const;
    int lineHeight() const { return m_lineHeight; }

    // The text as the scene file stores it: each line break as "[n]".
    static QString textForFile(const QString& text);
    // The text from the scene file: each "[n]" becomes a line break.
    static QString textFromFile(const QString& stored);
    // Lines of a text: split at paragraph separators (U+2029) and line
    // breaks, empty lines kept.
    static QStringList splitLines(const QString& text);
    // The truncated height of a text item showing "T" in the font.
    static int measureLineHeight(const QFont& font);

public slots:
    void onInfoChanged(FontInfoConfig config, QString content);

protected:
    QRect canvasRectFor(const QRectF& geometry, double sx, double sy) const override;

private:
    void renderLines();

    // GUI thread.
    FontInfoConfig m_fontInfo;
    QString m_text;
    int m_lineHeight = 0;

    // What the composing thread draws, replaced whole by the GUI thread.
    struct Rendered {
        QStringList lines;
        QImage picture;  // premultiplied; null when nothing is drawn
        QPoint offset;   // of the picture from the canvas rectangle's top-left
    };
    Locked<Rendered> m_rendered;
};
