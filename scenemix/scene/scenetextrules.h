#pragma once
// What a text of the scene may be: the fonts and sizes the text window
// offers, which a stored scene must keep to as well, and the length of a
// text. The lists are compared as text; the sizes and the first five
// families are fixed by the scene model.

#include <QStringList>

namespace scenetext {

// What a text may be in: "微软雅黑,华文细黑,黑体,宋体,楷体", in that order,
// then the families the system has that cover Chinese (GUI thread).
const QStringList& offeredFontFamilies();
// "8,10,...,28,36" points, in that order.
const QStringList& fontSizes();
// A text of the scene holds at most this many characters.
constexpr int kMaxTextChars = 30;

} // namespace scenetext
