#include "fontinfoconfig.h"

#include "scenefontfamilies.h"

#include <QGuiApplication>

FontInfoConfig::FontInfoConfig(const QFont& font, const QColor& color) : m_color(color)
{
    setFont(font);
}

void FontInfoConfig::setFont(const QFont& font)
{
    // Faces come from the font database, which needs an application.
    m_font = QGuiApplication::instance() ? SceneFontFamilies::system().drawn(font) : font;
    m_font.setStrikeOut(false);
}
