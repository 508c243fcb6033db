/*
 * Builds a recording's path from its local start time, counting up past names already taken; it
 * creates no file.
 */
#include "recordfilename.h"

#include "paths.h"

#include <sys/stat.h>

std::string recordFilePath(const std::string& folder, std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    std::string path = kxplat::joinPath(folder, std::string(stamp) + ".flv");
    struct stat info{};
    // lstat() does not follow links, so a dangling one counts as taken too.
    for (int n = 2; ::lstat(path.c_str(), &info) == 0; ++n)
        path = kxplat::joinPath(folder, std::string(stamp) + "_" + std::to_string(n) + ".flv");
    return path;
}
