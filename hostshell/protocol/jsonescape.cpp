#include "jsonescape.h"

#include <cstdio>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hex digits after "\u" at `pos` (the backslash); -1 when the text
// holds no such escape there.
long unicodeEscapeAt(std::string_view text, size_t pos)
{
    if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u')
        return -1;
    long value = 0;
    for (size_t i = pos + 2; i < pos + 6; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

void appendUtf8(std::string& out, unsigned long codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ((codePoint >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

constexpr unsigned long kReplacementCharacter = 0xFFFD;

} // namespace

std::string jsonEscape(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 8 + 2);
    for (const char c : utf8) {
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
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%4.4x", byte);
                out += escaped;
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
            if (second < 0) {
                appendUtf8(out, kReplacementCharacter);
                continue;
            }
            pos += 6;
            // The second half is taken as it comes; a bad pair yields bytes
            // that the UTF-8 conversion of the reader replaces.
            const unsigned long codePoint =
                0x10000UL + (static_cast<unsigned long>(value - 0xD800) << 10) + static_cast<unsigned long>(second) - 0xDC00UL;
            appendUtf8(out, codePoint);
            continue;
        }
        appendUtf8(out, static_cast<unsigned long>(value));
    }
    return out;
}
