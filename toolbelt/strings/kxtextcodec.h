#pragma once
// Converts between UTF-16 and the two byte encodings of the system: UTF-8
// and the process's ANSI code page.

#include "kxbytearray.h"
#include "kxstring.h"
#include "toolbelt_global.h"

class TOOLBELT_EXPORT KxTextCodec {
public:
    // Any other value converts nothing.
    enum Encoding { UTF8 = 1, ANSI = 3 };

    explicit KxTextCodec(Encoding encoding) : m_encoding(encoding) {}
    ~KxTextCodec() = default;

    // 65001 for UTF-8, 0 for the ANSI code page, -1 otherwise.
    int codepage() const;

    // Strict: converts the longest prefix made of complete, valid sequences,
    // so everything from the first bad byte on is dropped. A negative len
    // converts up to and including the 0 byte, which then ends the result.
    // len 0 gives the null string; `state` is not used.
    KxString toUnicode(const char* s, int len, int* state = nullptr) const;
    // Characters the ANSI code page cannot hold become "?". A negative len
    // converts the terminator too; len 0 gives the null array.
    KxByteArray fromUnicode(const char16_t* s, int len) const;

private:
    Encoding m_encoding;
};
