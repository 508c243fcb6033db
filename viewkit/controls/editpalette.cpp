/*
 * Shares one palette by reference; code that needs other colours changes a copy.
 */
#include "editpalette.h"

#include <QApplication>

namespace editpalette {

const QPalette& transparentPalette()
{
    static const QPalette palette = [] {
        QPalette p = QApplication::palette();
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Window, Qt::transparent);
        // Only the Disabled group; Base and Window change in every group.
        p.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
        return p;
    }();
    return palette;
}

} // namespace editpalette
