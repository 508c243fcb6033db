#pragma once
// Hexadecimal digits, read and written.

namespace kxplat {

// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The lower-case digit of a value 0 to 15.
constexpr char lowerHexDigit(unsigned value)
{
    return "0123456789abcdef"[value & 0x0F];
}

} // namespace kxplat
