/*
 * Flattens a keyword list into one text.
 */
#include "keywordtext.h"

namespace protocol {

QString joinKeywords(const QStringList& keywords)
{
    QStringList kept;
    for (const QString& keyword : keywords) {
        // Trimming comes before the empty test, so " spam ", "  ", "ad" gives "spam|ad".
        const QString trimmed = keyword.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept.join(QLatin1Char('|'));
}

} // namespace protocol
