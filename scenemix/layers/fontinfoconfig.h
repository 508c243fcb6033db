#pragma once
// The text layer's value record: font and colour. Setting the font always
// clears its strike-out attribute, and gives it the face its family is drawn
// in (SceneFontFamilies), its family still the one chosen.

#include <QColor>
#include <QFont>
#include <QMetaType>

class FontInfoConfig {
public:
    FontInfoConfig() = default;
    FontInfoConfig(const QFont& font, const QColor& color);
    virtual ~FontInfoConfig() = default;
    FontInfoConfig(const FontInfoConfig&) = default;
    FontInfoConfig& operator=(const FontInfoConfig&) = default;

    const QFont& font() const { return m_font; }
    void setFont(const QFont& font);
    const QColor& color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }

private:
    QFont m_font;
    QColor m_color;  // invalid in a default record
};

Q_DECLARE_METATYPE(FontInfoConfig)
