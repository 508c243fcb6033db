#pragma once
// The process's "ANSI code page": one 8-bit charset for the whole process.
// By default it is the locale's charset; the environment variable
// VELVANE_ANSI_CHARSET (for example "CP1252" or "GBK") overrides it, so every
// library of the process agrees. Characters the charset cannot hold become
// "?"; bytes that do not decode become U+FFFD.

#include <string>
#include <string_view>

namespace kxplat {

std::string ansiCharset();

std::string utf16ToAnsi(std::u16string_view text);
std::u16string ansiToUtf16(std::string_view bytes);
std::string wideToAnsi(std::wstring_view text);
std::wstring ansiToWide(std::string_view bytes);

// Strict: converts the longest prefix made of complete sequences that the
// charset defines. `validBytes` receives the length of that prefix.
std::u16string ansiToUtf16Strict(std::string_view bytes, size_t* validBytes = nullptr);

} // namespace kxplat
