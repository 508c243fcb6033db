/*
 * Escapes and unescapes JSON string text in one forward pass each, appending to a new string.
 * Escaping can work on single bytes because all bytes of a multi-byte UTF-8 character are 0x80 or
 * above and never look like a quote, a backslash or a control character. Unescaping decides by the
 * character after each backslash and moves past what it has used.
 */
#include "jsonescape.h"

#include "hexdigits.h"
#include "unicode.h"

namespace {

// The four hex digits after "\u" at `pos` (the backslash); -1 when the text
// holds no such escape there.
long unicodeEscapeAt(std::string_view text, size_t pos)
{
    // The length test must come first: `pos` may already be at the end when a second surrogate
    // half is looked for.
    if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u')
        return -1;
    long value = 0;
    for (size_t i = pos + 2; i < pos + 6; ++i) {
        const int digit = kxplat::hexDigitValue(text[i]);
        if (digit < 0)
            return -1;
        // The digits 0041 build up as 0, 0, 4 and 4 * 16 + 1 = 65.
        value = value * 16 + digit;
    }
    return value;
}

constexpr char32_t kReplacementCharacter = 0xFFFD;

} // namespace

std::string jsonEscape(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 8 + 2);
    for (const char c : utf8) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for below
        // 0x20.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '/': out += "\\/"; break;
        case 0x08: out += "\\b"; break;
        case 0x0C: out += "\\f"; break;
        case 0x0A: out += "\\n"; break;
        case 0x0D: out += "\\r"; break;
        case 0x09: out += "\\t"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += kxplat::lowerHexDigit(byte >> 4);
                out += kxplat::lowerHexDigit(byte);
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string jsonUnescape(std::string_view text)
{
    std::string out;
    // Enough for the whole result, since no escape grows: six characters give at most three UTF-8
    // bytes, and a surrogate pair's twelve give four.
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c != '\\') {
            out += c;
            ++pos;
            continue;
        }
        if (pos + 1 >= text.size())
            break;  // a lone backslash at the end: dropped
        const char e = text[pos + 1];
        switch (e) {
        case '"': case '/': case '\\': out += e; pos += 2; continue;
        case 'b': out += '\x08'; pos += 2; continue;
        case 'f': out += '\x0C'; pos += 2; continue;
        case 'n': out += '\x0A'; pos += 2; continue;
        case 'r': out += '\x0D'; pos += 2; continue;
        case 't': out += '\x09'; pos += 2; continue;
        case 'u': break;
        default: pos += 2; continue;  // unknown escape: both characters go
        }
        const long value = unicodeEscapeAt(text, pos);
        if (value < 0) {
            pos += 2;
            continue;
        }
        pos += 6;
        if (value >= 0xD800 && value <= 0xDBFF) {
            const long second = unicodeEscapeAt(text, pos);
            // `pos` is already past the first half, so whatever follows is handled by the next
            // round.
            if (second < 0) {
                kxplat::appendUtf8(out, kReplacementCharacter);
                continue;
            }
            // D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The sum cannot wrap
            // below zero, as 0x10000 is larger than 0xDC00.
            pos += 6;
            // The second half is taken as it comes; a bad pair that lands
            // outside Unicode gives U+FFFD.
            const unsigned long codePoint =
                0x10000UL + (static_cast<unsigned long>(value - 0xD800) << 10) + static_cast<unsigned long>(second) - 0xDC00UL;
            kxplat::appendUtf8(out, static_cast<char32_t>(codePoint));
            continue;
        }
        kxplat::appendUtf8(out, static_cast<char32_t>(value));
    }
    return out;
}
