/*
 * Reads and writes one byte of a KxByteArray by index: a read outside it gives 0, and a write past
 * its end grows it first.
 */
#include "kxbyteref.h"

#include "kxbytearray.h"

KxByteRef::operator char() const
{
    const KxByteArray::Data* d = m_array->d;
    return (m_index >= 0 && m_index < d->size) ? KxByteArray::bytes(m_array->d)[m_index] : 0;
}

KxByteRef& KxByteRef::operator=(char c)
{
    // A negative index names no byte; writing there would corrupt memory.
    if (m_index < 0)
        return *this;
    if (m_index >= m_array->d->size)
        m_array->expand(m_index);
    else
        m_array->detach();
    KxByteArray::bytes(m_array->d)[m_index] = c;
    return *this;
}

KxByteRef& KxByteRef::operator=(const KxByteRef& other)
{
    // Assigns the byte's value; this reference keeps its own array and index.
    return *this = char(other);
}
