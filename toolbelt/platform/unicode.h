#pragma once
// Our own UTF-8, UTF-16 and UTF-32 conversions. std::wstring holds UTF-32
// here (wchar_t is 32 bits on Linux).

#include <string>
#include <string_view>

namespace kxplat {

// Lenient: every invalid or truncated sequence becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);
// Strict: converts the longest prefix made of complete, valid sequences
// (no overlong forms, no surrogates, nothing above U+10FFFF). `validBytes`
// receives the length of that prefix; it equals utf8.size() when all was valid.
std::u16string utf8ToUtf16Strict(std::string_view utf8, size_t* validBytes = nullptr);
// Lone surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

std::wstring utf8ToWide(std::string_view utf8);
std::string wideToUtf8(std::wstring_view wide);
std::u16string wideToUtf16(std::wstring_view wide);
std::wstring utf16ToWide(std::u16string_view utf16);

// True when the bytes are valid UTF-8 as a whole.
bool isValidUtf8(std::string_view bytes);

// Appends the UTF-8 form of one code point; a surrogate or a value beyond
// U+10FFFF gives U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

} // namespace kxplat
