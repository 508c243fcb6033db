#pragma once
// The optional insert limits of a rich-text widget, applied to every text
// before it enters the document. -1 means no limit.
// - lines: the document keeps at most maxLines lines; a text that would add
//   more is cut before the line break that would start one too many;
// - characters: the text is cut to the room that is left;
// - width: a code unit below 128 counts 1, any other 2; the text is cut
//   before the first character that would exceed the room.
// The width limit is not applied while a character limit is set. A cut
// never splits a surrogate pair.

#include <QString>

struct TextMeasure {
    int length = 0;     // UTF-16 code units
    int width = 0;      // 1 per code unit below 128, 2 per other
    int lineFeeds = 0;  // line breaks (a document's paragraph ends)

    static TextMeasure of(const QString& text);
    TextMeasure operator-(const TextMeasure& other) const;
};

struct InsertLimits {
    int maxCharacters = -1;
    int maxWidth = -1;
    int maxLines = -1;

    bool isActive() const { return maxCharacters != -1 || maxWidth != -1 || maxLines != -1; }
    // Shortens text to what the limits allow next to the text already kept;
    // true when a rule took effect. Line feeds in text become paragraph
    // separators when a line limit is set.
    bool apply(const TextMeasure& kept, QString& text) const;

    static int textWidth(const QString& text);
};
