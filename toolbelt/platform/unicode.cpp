/*
 * Converts text between UTF-8, UTF-16 and wide strings, passing through single code points.
 * decodeUtf8 and forEachUtf16CodePoint take the input apart, and appendUtf8 and appendUtf16 write
 * the output. Most conversions put U+FFFD in place of malformed input and carry on, while
 * utf8ToUtf16Strict stops at the first bad sequence, which isValidUtf8 builds on.
 */
#include "unicode.h"

namespace kxplat {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Decodes one sequence at `pos`. Returns the code point and advances `pos`;
// on an invalid or truncated sequence returns false and sets `pos` past the
// bytes that cannot start a valid sequence (at least one).
bool decodeUtf8(std::string_view s, size_t& pos, char32_t& out)
{
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        out = b0;
        ++pos;
        return true;
    }
    int length = 0;
    // The smallest code point that needs this length. It exposes overlong forms: C0 80 decodes to
    // 0, below 0x80, and is refused.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2; out = b0 & 0x1F; min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3; out = b0 & 0x0F; min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4; out = b0 & 0x07; min = 0x10000;
    } else {
        // A stray continuation byte, or F8 and above, which start no sequence.
        ++pos;
        return false;
    }
    size_t i = 1;
    for (; i < static_cast<size_t>(length); ++i) {
        if (pos + i >= s.size())
            break;
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            break;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        out = (out << 6) | (b & 0x3F);
    }
    if (i < static_cast<size_t>(length)) {
        // The byte that broke the sequence is not consumed, since it may start a character of its
        // own: E2 82 41 gives one U+FFFD and then "A".
        pos += i;
        return false;
    }
    pos += length;
    // The position is already past the whole sequence, so an overlong form or an encoded surrogate
    // costs one replacement, not one per byte.
    return out >= min && out <= 0x10FFFF && !isSurrogate(out);
}

// Expects a code point already checked: surrogates and values above 0x10FFFF are not caught here,
// so callers replace them first.
void appendUtf16(std::u16string& out, char32_t c)
{
    if (c >= 0x10000) {
        // The remaining 20 bits are split in two halves: U+1F600 leaves 0xF600, which gives D83D
        // and DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}


// Walks UTF-16 code points; lone surrogates come out as U+FFFD.
template <typename Fn>
void forEachUtf16CodePoint(std::u16string_view s, Fn fn)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            fn(0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            // Skips the low half of the pair just joined.
            ++i;
        } else {
            fn(isSurrogate(c) ? kReplacement : c);
        }
    }
}

} // namespace

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // Enough for any input, as no sequence yields more UTF-16 units than it has bytes: four bytes
    // make two units, and a bad byte makes one.
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t c = 0;
        appendUtf16(out, decodeUtf8(utf8, pos, c) ? c : kReplacement);
    }
    return out;
}

std::u16string utf8ToUtf16Strict(std::string_view utf8, size_t* validBytes)
{
    std::u16string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        // Decoding moves a copy, so on failure pos still marks the start of the bad sequence and
        // validBytes counts only whole, valid ones.
        size_t next = pos;
        char32_t c = 0;
        if (!decodeUtf8(utf8, next, c))
            break;
        appendUtf16(out, c);
        pos = next;
    }
    if (validBytes)
        *validBytes = pos;
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    // Only an estimate; a unit can need up to three bytes, and the string grows when it must.
    out.reserve(utf16.size() * 3 / 2);
    forEachUtf16CodePoint(utf16, [&](char32_t c) { appendUtf8(out, c); });
    return out;
}

std::wstring utf8ToWide(std::string_view utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t c = 0;
        // wchar_t is 32 bits wide on Linux, so each code point fits in one element and needs no
        // surrogate pair.
        out += static_cast<wchar_t>(decodeUtf8(utf8, pos, c) ? c : kReplacement);
    }
    return out;
}

std::string wideToUtf8(std::wstring_view wide)
{
    std::string out;
    out.reserve(wide.size());
    // Invalid values need no check here, because appendUtf8 replaces them.
    for (wchar_t c : wide)
        appendUtf8(out, static_cast<char32_t>(c));
    return out;
}

std::u16string wideToUtf16(std::wstring_view wide)
{
    std::u16string out;
    out.reserve(wide.size());
    for (wchar_t c : wide) {
        const auto cp = static_cast<char32_t>(c);
        // The check comes first because appendUtf16 would encode a bad value as it stands.
        appendUtf16(out, (cp > 0x10FFFF || isSurrogate(cp)) ? kReplacement : cp);
    }
    return out;
}

std::wstring utf16ToWide(std::u16string_view utf16)
{
    std::wstring out;
    out.reserve(utf16.size());
    forEachUtf16CodePoint(utf16, [&](char32_t c) { out += static_cast<wchar_t>(c); });
    return out;
}

bool isValidUtf8(std::string_view bytes)
{
    size_t valid = 0;
    utf8ToUtf16Strict(bytes, &valid);
    // The strict decoder reaches the end only if nothing was refused; empty input counts as valid.
    return valid == bytes.size();
}

void appendUtf8(std::string& out, char32_t c)
{
    // Keeps the output well-formed whatever the caller passes in.
    if (c > 0x10FFFF || isSurrogate(c))
        c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // The lead byte carries the top four bits and the others six each: U+20AC becomes E2 82
        // AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace kxplat
