#pragma once
// An implicitly shared string of UTF-16 code units. Copies share one
// reference-counted storage block from Toolbelt's pool until one of them
// changes. A 0 unit always follows the last unit; the searches stop at an
// embedded 0 unit, as C-string searches do.
//
// `const char*` text is in the process's ANSI code page, never 7-bit ASCII.
// One object must not be used by two threads at once; copies that share a
// block may live on different threads.

#include "kxatomicint.h"
#include "kxbytearray.h"
#include "toolbelt_global.h"

#include <cstddef>

class TOOLBELT_EXPORT KxString {
public:
    // The storage block: this header, then `alloc + 1` units.
    struct Data {
        KxAtomicInt ref;
        int alloc;  // capacity in units, not counting the terminator
        int size;
        int reserved;  // keeps the units 16-byte aligned
    };
    struct StaticData {
        Data header;
        char16_t terminator;
    };
    // Held by the null string and by every string resized to 0. Never released.
    static StaticData shared_null;
    static StaticData shared_empty;

    KxString() noexcept;
    // The units of `s` up to its terminator; a null `s` gives the null string.
    KxString(const char16_t* s);
    // The first `len` units of `s`; a negative len means up to the terminator.
    KxString(const char16_t* s, int len);
    // `s` converted from the ANSI code page; a negative len means up to the 0 byte.
    KxString(const char* s, int len);
    explicit KxString(char16_t c);
    KxString(const KxString& other) noexcept;
    ~KxString();
    KxString& operator=(const KxString& other) noexcept;

    static KxString fromAscii(const char* s, int len = -1);
    // Lenient: each invalid sequence becomes U+FFFD.
    static KxString fromUtf8(const char* s, int len = -1);
    // wchar_t text is UTF-32 here; characters beyond the BMP become surrogate pairs.
    static KxString fromWCharArray(const wchar_t* s, int len = -1);
    // Bases 2 to 36, lower-case digits; a minus sign only in base 10, other
    // bases show a negative value as its unsigned 32-bit pattern.
    static KxString number(int value, int base = 10);

    KxByteArray toUtf8() const;
    // The text in the ANSI code page; what it cannot hold becomes "?".
    KxByteArray toCap() const;
    const char16_t* constString() const { return units(d); }
    // Only the digits 0 to 9 are accepted (an empty string gives 0); a value
    // that does not fit sets *ok to false and gives 0, as does any other text.
    int toInt32(bool* ok = nullptr) const;
    unsigned int toUInt32(bool* ok = nullptr) const;

    bool isEmpty() const { return d->size == 0; }
    int size() const { return d->size; }
    int length() const { return d->size; }
    int capacity() const { return d->alloc; }
    bool isNull() const { return d == &shared_null.header; }

    char16_t at(int i) const { return units(d)[i]; }
    char16_t operator[](int i) const { return units(d)[i]; }
    // Makes the block this string's own first.
    char16_t& at(int i);

    bool operator==(const KxString& other) const;
    bool operator==(const char16_t* s) const;
    bool operator==(const char* s) const;
    bool operator!=(const KxString& other) const { return !(*this == other); }
    bool operator!=(const char16_t* s) const { return !(*this == s); }
    bool operator!=(const char* s) const { return !(*this == s); }
    // The difference of the first unequal units, or of the sizes when one is
    // a prefix of the other.
    int compare(const KxString& other) const;
    bool operator<(const KxString& other) const { return compare(other) < 0; }
    bool operator<=(const KxString& other) const { return compare(other) <= 0; }
    bool operator>(const KxString& other) const { return compare(other) > 0; }
    bool operator>=(const KxString& other) const { return compare(other) >= 0; }
    int compareNoCase(const KxString& other) const;

    bool startsWith(const KxString& s) const;
    bool startsWith(char16_t c) const;
    bool endsWith(const KxString& s) const;
    bool endsWith(char16_t c) const;
    int indexOf(char16_t c, int from = 0) const;
    int indexOf(const KxString& s, int from = 0) const;
    int lastIndexOf(char16_t c, int from = -1) const;
    int lastIndexOf(const KxString& s, int from = -1) const;
    bool contains(char16_t c) const;
    bool contains(const KxString& s) const;

    KxString left(int n) const;
    KxString right(int n) const;
    KxString mid(int pos, int n = -1) const;
    // Simple, locale-free case mapping of each unit; surrogates stay as they are.
    KxString toLower() const;
    KxString toUpper() const;

    KxString& append(const KxString& s);
    KxString& append(char16_t c);
    KxString& append(const char16_t* s);
    KxString& append(const char* s);
    KxString& operator+=(const KxString& s) { return append(s); }
    KxString& operator+=(char16_t c) { return append(c); }
    KxString& operator+=(const char16_t* s) { return append(s); }
    KxString& operator+=(const char* s) { return append(s); }
    void clear();
    // n <= 0 gives the empty string; units beyond the old size are not set.
    void resize(int n);
    // A negative pos counts from the end.
    KxString& remove(int pos, int n);
    // A negative i counts from the end; beyond the end the gap is filled with spaces.
    KxString& insert(int i, char16_t c);
    KxString& insert(int i, const char16_t* s, int n);
    KxString& insert(int i, const KxString& s);
    // Every occurrence of `before`, searched from the front and then behind
    // each replacement.
    KxString& replace(const KxString& before, const KxString& after);
    // The same with units compared through the case mapping of toLower().
    KxString& replaceNoCase(const KxString& before, const KxString& after);

private:
    explicit KxString(Data* block) noexcept : d(block) {}

    static char16_t* units(Data* block) { return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(block) + sizeof(Data)); }

    void expand(int i);
    template <class Equal>
    KxString& replaceWith(const KxString& before, const KxString& after, Equal equal);
    KxString mapped(char16_t (*map)(char16_t)) const;

    Data* d;
};
