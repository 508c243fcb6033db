/*
 * Maps single UTF-16 units to lower or upper case: ASCII letters by an offset of 32, other units
 * through QChar.
 */
#include "casemapping.h"

#include <QChar>

namespace toolbelt::detail {

namespace {

char16_t keepInBmp(char16_t original, char32_t mapped)
{
    // A bare cast would cut a larger code point to its low 16 bits.
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : original;
}

} // namespace

char16_t toLowerUnit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    return keepInBmp(c, QChar::toLower(char32_t(c)));
}

char16_t toUpperUnit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    return keepInBmp(c, QChar::toUpper(char32_t(c)));
}

} // namespace toolbelt::detail
