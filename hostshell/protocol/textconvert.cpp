/*
 * Measures the input and hands a view of it to the platform conversions. Every code page other
 * than kUtf8CodePage takes the ANSI path, whatever its number.
 */
#include "textconvert.h"

#include "ansicodepage.h"
#include "unicode.h"

#include <cstring>
#include <cwchar>

std::wstring multiByteToWide(const char* bytes, int length, unsigned int codePage)
{
    if (!bytes || length < -1)
        return {};
    // Just -1 looks for a terminator; any other length is taken as given, so such input needs
    // none.
    const size_t size = length == -1 ? std::strlen(bytes) : static_cast<size_t>(length);
    const std::string_view view(bytes, size);
    return codePage == kUtf8CodePage ? kxplat::utf8ToWide(view) : kxplat::ansiToWide(view);
}

std::string wideToMultiByte(const wchar_t* text, int length, unsigned int codePage)
{
    if (!text || length < -1)
        return {};
    const size_t size = length == -1 ? std::wcslen(text) : static_cast<size_t>(length);
    const std::wstring_view view(text, size);
    return codePage == kUtf8CodePage ? kxplat::wideToUtf8(view) : kxplat::wideToAnsi(view);
}
