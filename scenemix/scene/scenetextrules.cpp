/*
 * Answers which fonts and sizes a scene text may have, from the machine's shared font list and a
 * size list built once.
 */
#include "scenetextrules.h"

#include "scenefontfamilies.h"

namespace scenetext {

const QStringList& offeredFontFamilies()
{
    return SceneFontFamilies::system().offered();
}

QString storedFontFamily(const QString& stored)
{
    // 128 characters still pass, 129 fall back.
    if (!stored.isEmpty() && stored.size() <= kMaxFontFamilyChars)
        return stored;
    return SceneFontFamilies::system().defaultFamily();
}

const QStringList& fontSizes()
{
    static const QStringList sizes =
        QStringLiteral("8,10,12,14,16,18,20,22,24,26,28,36").split(QLatin1Char(','), Qt::KeepEmptyParts);
    return sizes;
}

} // namespace scenetext
