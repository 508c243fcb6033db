#pragma once
// The value below which `fraction` of the measurements lie (0.5: the median).

#include <algorithm>
#include <cstddef>
#include <vector>

inline double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    const size_t at = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    std::nth_element(values.begin(), values.begin() + ptrdiff_t(at), values.end());
    return values[at];
}
