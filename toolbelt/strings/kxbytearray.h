#pragma once
// An implicitly shared array of bytes. Copies share one reference-counted
// storage block from Toolbelt's pool until one of them changes; a 0 byte
// always follows the last byte, so the content also reads as a C string.
//
// One object must not be used by two threads at once; copies that share a
// block may live on different threads.

#include "kxatomicint.h"
#include "kxbyteref.h"
#include "toolbelt_global.h"

class TOOLBELT_EXPORT KxByteArray {
public:
    // The storage block: this header, then `alloc + 1` bytes.
    struct Data {
        KxAtomicInt ref;
        int alloc;  // capacity in bytes, not counting the terminator
        int size;
        int reserved;  // keeps the bytes 16-byte aligned
    };
    // A block with room for its terminator, for the two shared static blocks.
    struct StaticData {
        Data header;
        char terminator;
    };
    // Held by the null array and by every emptied array. Never released.
    static StaticData shared_null;
    static StaticData shared_empty;

    KxByteArray() noexcept;
    // A null `s` gives the null array; otherwise the `len` bytes of `s`, a
    // first byte of 0 included.
    KxByteArray(const char* s, int len);
    // The bytes of `s` up to its 0 byte.
    KxByteArray(const char* s);
    // `n` copies of `c`; n <= 0 gives an empty array.
    KxByteArray(char c, int n);
    KxByteArray(const KxByteArray& other) noexcept;
    ~KxByteArray();
    KxByteArray& operator=(const KxByteArray& other) noexcept;
    // Becomes null, then `s` is appended: an empty text leaves a null array.
    KxByteArray& operator=(const char* s);

    bool isNull() const { return d == &shared_null.header; }
    bool isEmpty() const { return d->size == 0; }
    int size() const { return d->size; }
    int count() const { return d->size; }
    int capacity() const { return d->alloc; }

    const char* constData() const { return bytes(d); }
    const char* data() const { return bytes(d); }
    // Makes the block this array's own first.
    char* data();

    char at(int i) const { return bytes(d)[i]; }
    char operator[](int i) const { return bytes(d)[i]; }
    char operator[](unsigned int i) const { return bytes(d)[i]; }
    KxByteRef operator[](int i) { return KxByteRef(*this, i); }
    KxByteRef operator[](unsigned int i) { return KxByteRef(*this, static_cast<int>(i)); }

    int indexOf(char c, int from = 0) const;
    int indexOf(const char* s, int from = 0) const;
    bool contains(char c) const;
    bool contains(const char* s) const;
    int lastIndexOf(char c, int from = -1) const;
    int lastIndexOf(const char* s, int from = -1) const;
    int lastIndexOf(const KxByteArray& a, int from = -1) const;
    bool endsWith(const KxByteArray& a) const;
    bool endsWith(const char* s) const;
    bool endsWith(char c) const;

    KxByteArray left(int n) const;
    KxByteArray right(int n) const;
    KxByteArray mid(int pos, int n = -1) const;

    // Two lower-case hexadecimal digits per byte, high nibble first.
    KxByteArray toHex() const;
    // Reads digit pairs from the end; other characters are skipped and an odd
    // digit at the front stands for one byte.
    static KxByteArray fromHex(const KxByteArray& hex);
    KxByteArray clone() const;

    KxByteArray& append(const char* s, int len);
    KxByteArray& append(const char* s);
    KxByteArray& append(char c);
    KxByteArray& append(const KxByteArray& a);
    KxByteArray& operator+=(const char* s) { return append(s); }
    KxByteArray& operator+=(char c) { return append(c); }
    KxByteArray& operator+=(const KxByteArray& a) { return append(a); }
    KxByteArray& prepend(const char* s, int len);
    KxByteArray& prepend(const char* s);
    KxByteArray& prepend(char c);
    KxByteArray& prepend(const KxByteArray& a);
    // Beyond the end, the gap is filled with spaces.
    KxByteArray& insert(int i, const char* s, int len);
    KxByteArray& insert(int i, const char* s);
    KxByteArray& insert(int i, char c);
    KxByteArray& insert(int i, const KxByteArray& a);
    KxByteArray& remove(int pos, int n);
    // n <= 0 empties the array; bytes beyond the old size are not set.
    void resize(int n);
    void squeeze();
    void clear();

private:
    friend class KxByteRef;

    explicit KxByteArray(Data* block) noexcept : d(block) {}

    static char* bytes(Data* block) { return reinterpret_cast<char*>(block) + sizeof(Data); }

    void expand(int i);
    int lastIndexOfBytes(const char* needle, int len, int from) const;

    Data* d;
};
