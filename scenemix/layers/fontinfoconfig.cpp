#include "fontinfoconfig.h"

FontInfoConfig::FontInfoConfig(const QFont& font, const QColor& color) : m_color(color)
{
    setFont(font);
}

void FontInfoConfig::setFont(const QFont& font)
{
    m_font = font;
    m_font.setStrikeOut(false);
}
