#pragma once
// The arithmetic the value controls share: where a value lies in its range.
// The minimum counts (a range of -60..0 works like 0..60), and an empty or
// inverted range (minimum >= maximum) is no error: every value lies at its
// start. Sums are taken in 64 bits, so wide ranges cannot overflow.

#include <cstdint>

namespace valuerange {

inline int clamp(int value, int minimum, int maximum)
{
    if (maximum < minimum || value < minimum)
        return minimum;
    return value > maximum ? maximum : value;
}

// The part of length that value covers, rounded down: length * (value -
// minimum) / (maximum - minimum) in whole numbers.
inline int partOf(int length, int value, int minimum, int maximum)
{
    if (maximum <= minimum)
        return 0;
    const int64_t covered = int64_t(value) - minimum;
    return int(int64_t(length) * covered / (int64_t(maximum) - minimum));
}

// The same as a fraction (not limited to 0..1 for a value outside the range).
inline double shareOf(int value, int minimum, int maximum)
{
    if (maximum <= minimum)
        return 0;
    return (double(value) - minimum) / (double(maximum) - minimum);
}

// The value at a fraction of the range, rounded towards the minimum and kept
// in the range.
inline int valueAt(double share, int minimum, int maximum)
{
    if (maximum <= minimum)
        return minimum;
    const double offset = share * (double(maximum) - minimum);
    if (!(offset > 0))
        return minimum;
    if (offset >= double(maximum) - minimum)
        return maximum;
    return int(int64_t(minimum) + int64_t(offset));
}

} // namespace valuerange
