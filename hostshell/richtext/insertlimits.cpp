/*
 * Cuts a text so that, together with what the document keeps, it stays within the set limits.
 * TextMeasure counts both sides in the same way, and each rule works out the room left by
 * subtraction and truncates the text. The line rule runs first, so the character or width rule
 * measures the already shortened text.
 */
#include "insertlimits.h"

namespace {

// A paragraph separator counts as the line feed it is in plain text.
int unitWidth(QChar unit)
{
    return unit.unicode() < 128 || unit == QChar::ParagraphSeparator ? 1 : 2;
}

// Moves a cut that falls inside a surrogate pair to before the pair.
qsizetype pairSafeCut(const QString& text, qsizetype cut)
{
    // With "ab" and an emoji (4 units), a cut at 3 would leave half the emoji, so it moves to 2.
    if (cut > 0 && cut < text.size() && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        return cut - 1;
    return cut;
}

bool applyLineRule(int maxLines, const TextMeasure& kept, QString& text)
{
    // Makes both kinds of break count alike below.
    text.replace(QChar(u'\n'), QChar::ParagraphSeparator);
    // With maxLines 3 and one break kept, allowed is 2. A text of "a", "b" and "c" on separate
    // lines has 2 breaks and is cut before the second, leaving "a" and "b": 3 lines in all.
    const int allowed = maxLines - kept.lineFeeds;
    if (text.count(QChar::ParagraphSeparator) < allowed)
        return false;
    // The allowed-th separator would open one line too many (the first one
    // when no line is left).
    const int wanted = qMax(allowed, 1);
    int seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QChar::ParagraphSeparator && ++seen == wanted) {
            text.truncate(i);
            break;
        }
    }
    // True even if no break was found to cut at when no line is left, so callers compare the texts
    // to see a change.
    return true;
}

bool applyCharacterRule(int maxCharacters, const TextMeasure& kept, QString& text)
{
    const int room = maxCharacters - kept.length;
    if (room < 1) {
        text.clear();
        return true;
    }
    if (text.size() <= room)
        return false;
    text.truncate(pairSafeCut(text, room));
    return true;
}

bool applyWidthRule(int maxWidth, const TextMeasure& kept, QString& text)
{
    const int room = maxWidth - kept.width;
    if (room < 1) {
        text.clear();
        return true;
    }
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        width += unitWidth(text.at(i));
        // With room 3, a Latin letter (1) and a Chinese character (2) fit, and another letter
        // makes 4, so the cut is at index 2.
        if (width > room) {
            text.truncate(pairSafeCut(text, i));
            return true;
        }
    }
    return false;
}

} // namespace

TextMeasure TextMeasure::of(const QString& text)
{
    TextMeasure measure;
    measure.length = int(text.size());
    for (const QChar unit : text) {
        measure.width += unitWidth(unit);
        if (unit == u'\n' || unit == QChar::ParagraphSeparator)
            ++measure.lineFeeds;
    }
    return measure;
}

TextMeasure TextMeasure::operator-(const TextMeasure& other) const
{
    return TextMeasure{length - other.length, width - other.width, lineFeeds - other.lineFeeds};
}

int InsertLimits::textWidth(const QString& text)
{
    return TextMeasure::of(text).width;
}

bool InsertLimits::apply(const TextMeasure& kept, QString& text) const
{
    bool fixup = false;
    if (maxLines != -1)
        fixup |= applyLineRule(maxLines, kept, text);
    // Returning here is what leaves the width limit unused beside a character limit.
    if (maxCharacters != -1)
        return applyCharacterRule(maxCharacters, kept, text) || fixup;
    if (maxWidth != -1)
        fixup |= applyWidthRule(maxWidth, kept, text);
    return fixup;
}
