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
    m_array->data()[m_index] = c;  // data() makes the block the array's own
    return *this;
}

KxByteRef& KxByteRef::operator=(const KxByteRef& other)
{
    return *this = char(other);
}
