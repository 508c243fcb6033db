#pragma once
// The emotion table: the tags users type ("[wx]") and their pictures, read
// once per process from ":/theme/emotions/emoji.xml" (root <emoji>, one
// <smile>, one <item tag= file=/> per emotion). A missing or malformed
// table stays empty: no tag converts and no picture counts as an emotion.
// GUI thread only.

#include <QList>
#include <QString>

struct EmotionInfo {
    QString tag;       // "[wx]"
    QString filePath;  // ":/theme/emotions/emoji_1.gif"
    QString reserved;  // kept empty
};

// Fills the table on the first call; a failed load is not tried again.
void loadEmotionTable();
const QList<EmotionInfo>& emotionTable();

// The row whose tag occurs earliest in text (the earlier row at the same
// index), with *position at it; an empty row and -1 when none occurs.
EmotionInfo findFirstEmotion(const QString& text, int* position);

// True when name contains the tag of any row (case sensitive).
bool isEmotionName(const QString& name);

// The row whose tag is exactly tag; an empty row when there is none. Where
// a name decides which picture is loaded, this is the lookup to use.
EmotionInfo emotionByTag(const QString& tag);

// Reads the table from another file from now on (tests of a broken table);
// an empty path goes back to the program's own. The next use loads again.
void reloadEmotionTableForTesting(const QString& path);
