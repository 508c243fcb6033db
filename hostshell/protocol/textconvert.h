#pragma once
// Code-page conversions of the JSON layer (which uses UTF-8 only).

#include <string>

// A null input or a length below -1 gives empty text; -1 means up to the
// terminator, which is not included.
std::wstring multiByteToWide(const char* bytes, int length, unsigned int codePage);
std::string wideToMultiByte(const wchar_t* text, int length, unsigned int codePage);

constexpr unsigned int kUtf8CodePage = 65001;
