/*
 * Picks the folder for version.ini on each call: the executable's folder if access() reports it
 * writable, else the configure folder, which is created before its path is returned.
 */
#include "versionini.h"

#include "paths.h"
#include "userfolders.h"

#include <unistd.h>

namespace kxplat {

namespace {
constexpr const char* kVersionFileName = "version.ini";
}

std::string versionIniPath()
{
    const std::string exeDir = executableDir();
    if (!exeDir.empty() && ::access(exeDir.c_str(), W_OK) == 0)
        return joinPath(exeDir, kVersionFileName);
    const std::string data = dataFolder();
    if (data.empty())
        return {};
    const std::string configure = joinPath(data, "configure");
    if (!makePrivateDirs(configure))
        return {};
    return joinPath(configure, kVersionFileName);
}

} // namespace kxplat
