/*
 * Parses an XML list of tags and picture names into one process-wide list and answers lookups from
 * it. The lookups reach the rows through emotionTable(), which loads them on first use, so no
 * caller has to load first. Rows, loaded flag and file name sit together in state(), without a
 * lock.
 */
#include "emotiontable.h"

#include "chatresources.h"

#include "logger.h"

#include <QDomDocument>
#include <QFile>

namespace {

const QString kTableFile = QStringLiteral(":/theme/emotions/emoji.xml");
const QString kPictureFolder = QStringLiteral(":/theme/emotions");

struct TableState {
    QList<EmotionInfo> rows;
    bool loaded = false;
    QString file = kTableFile;
};

TableState& state()
{
    static TableState table;
    return table;
}

QList<EmotionInfo> readTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logError("loadEmotionTable file = %s cannot be opened: emotions stay text", path.toUtf8().constData());
        return {};
    }
    QDomDocument document;
    QString error;
    int errorLine = 0;
    const bool parsed = document.setContent(&file, &error, &errorLine);
    file.close();
    if (!parsed) {
        logError("loadEmotionTable file = %s line = %d: %s", path.toUtf8().constData(), errorLine,
                 error.toUtf8().constData());
        return {};
    }
    const QDomElement root = document.documentElement();
    const QDomElement smile = root.firstChild().toElement();
    // Comments count as child nodes too, so an XML comment beside <smile> makes the whole table
    // refused.
    if (root.tagName() != QLatin1String("emoji") || root.childNodes().count() != 1 || smile.isNull()
        || smile.tagName() != QLatin1String("smile")) {
        logError("loadEmotionTable file = %s is no emotion table", path.toUtf8().constData());
        return {};
    }
    QList<EmotionInfo> rows;
    for (QDomNode node = smile.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement item = node.toElement();
        // Inside <smile>, comments and other elements are merely skipped. An item without a tag
        // attribute still becomes a row, with an empty tag, which is why the lookups test for
        // that.
        if (item.isNull() || item.tagName() != QLatin1String("item"))
            continue;
        rows.append(EmotionInfo{item.attribute(QStringLiteral("tag")),
                                QStringLiteral("%1/%2").arg(kPictureFolder, item.attribute(QStringLiteral("file"))),
                                QString()});
    }
    return rows;
}

} // namespace

void loadEmotionTable()
{
    TableState& table = state();
    if (table.loaded)
        return;
    table.loaded = true;
    // Has to come before the read, since the default table path lies in the Qt resources.
    chat::initChatResources();
    table.rows = readTable(table.file);
}

// The reference is to the live list, which reloadEmotionTableForTesting() empties.
const QList<EmotionInfo>& emotionTable()
{
    loadEmotionTable();
    return state().rows;
}

EmotionInfo findFirstEmotion(const QString& text, int* position)
{
    const EmotionInfo* found = nullptr;
    int at = -1;
    for (const EmotionInfo& row : emotionTable()) {
        // An empty tag would be found at index 0 of any text and win over the real ones.
        if (row.tag.isEmpty())
            continue;
        const int i = int(text.indexOf(row.tag));
        // The strict comparison keeps the earlier row on a tie. With rows ":)" and ":))" in that
        // order, the text ":))" yields ":)" at 0, so the longer tag matches only if listed first.
        if (i != -1 && (!found || i < at)) {
            found = &row;
            at = i;
        }
    }
    if (position)
        *position = at;
    return found ? *found : EmotionInfo();
}

bool isEmotionName(const QString& name)
{
    for (const EmotionInfo& row : emotionTable()) {
        // contains() is true for an empty string, so without the first test one untagged row would
        // make every name match.
        if (!row.tag.isEmpty() && name.contains(row.tag))
            return true;
    }
    return false;
}

EmotionInfo emotionByTag(const QString& tag)
{
    for (const EmotionInfo& row : emotionTable()) {
        if (!row.tag.isEmpty() && row.tag == tag)
            return row;
    }
    return EmotionInfo();
}

void reloadEmotionTableForTesting(const QString& path)
{
    TableState& table = state();
    table.rows.clear();
    // Only resets the state; the new file is read by the next lookup.
    table.loaded = false;
    table.file = path.isEmpty() ? kTableFile : path;
}
