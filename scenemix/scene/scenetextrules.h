#pragma once
// What a text of the scene may be: the fonts and sizes the text window
// offers, and the length of a text. A stored scene keeps to the sizes and
// the length; its family may be any name, since the fonts a machine has
// change (one that is not installed is drawn in a face of its kind). The
// lists are compared as text; the sizes and the first five families are
// fixed by the scene model.

#include <QStringList>

namespace scenetext {

// What a text may be in: "微软雅黑,华文细黑,黑体,宋体,楷体", in that order,
// then the families the system has that cover Chinese (GUI thread).
const QStringList& offeredFontFamilies();
// "8,10,...,28,36" points, in that order.
const QStringList& fontSizes();
// A text of the scene holds at most this many characters.
constexpr int kMaxTextChars = 30;
// A stored family name is taken up to this many characters: the longest
// names of real families run to some forty.
constexpr int kMaxFontFamilyChars = 128;
// The family a stored text is in: the name stored, or a new text's family
// where the name is empty or longer than a family's (GUI thread).
QString storedFontFamily(const QString& stored);

} // namespace scenetext
