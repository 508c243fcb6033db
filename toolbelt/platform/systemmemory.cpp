/*
 * Asks sysinfo for total RAM, widening to 64 bits before multiplying by the unit.
 */
#include "systemmemory.h"

#include <sys/sysinfo.h>

namespace kxplat {

uint64_t totalMemoryBytes()
{
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return 0;
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

} // namespace kxplat
