#pragma once
// The writable element of a KxByteArray: reads give 0 past the end, a write
// past the end grows the array to hold it.

#include "toolbelt_global.h"

class KxByteArray;

class TOOLBELT_EXPORT KxByteRef {
public:
    KxByteRef(KxByteArray& array, int index) : m_array(&array), m_index(index) {}

    operator char() const;
    KxByteRef& operator=(char c);
    KxByteRef& operator=(const KxByteRef& other);

    bool operator==(char c) const { return value() == c; }
    bool operator!=(char c) const { return value() != c; }
    bool operator<(char c) const { return value() < c; }
    bool operator<=(char c) const { return value() <= c; }
    bool operator>(char c) const { return value() > c; }
    bool operator>=(char c) const { return value() >= c; }

private:
    signed char value() const { return static_cast<signed char>(char(*this)); }

    KxByteArray* m_array;
    int m_index;
};
