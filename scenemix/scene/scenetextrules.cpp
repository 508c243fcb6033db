#include "scenetextrules.h"

namespace scenetext {

const QStringList& fontFamilies()
{
    static const QStringList families =
        QStringLiteral("微软雅黑,华文细黑,黑体,宋体,楷体").split(QLatin1Char(','), Qt::KeepEmptyParts);
    return families;
}

const QStringList& fontSizes()
{
    static const QStringList sizes =
        QStringLiteral("8,10,12,14,16,18,20,22,24,26,28,36").split(QLatin1Char(','), Qt::KeepEmptyParts);
    return sizes;
}

} // namespace scenetext
