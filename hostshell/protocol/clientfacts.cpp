/*
 * Passes on facts from pubfunc and the version record, converted to the types the requests use,
 * and keeps no state itself.
 */
#include "clientfacts.h"

#include "pubfunc.h"
#include "versioninfo.h"

namespace protocol {

uint32_t getTickCount()
{
    // Wraps to 0 after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(pubfunc::getQPCTimeMS());
}

QString osDescription()
{
    return QString::fromStdWString(pubfunc::GetOSVer());
}

QString macAddress()
{
    return QString::fromStdWString(pubfunc::getMacAddr());
}

QString installedVersion()
{
    return currentVersionInfo().current_version_code;
}

} // namespace protocol
