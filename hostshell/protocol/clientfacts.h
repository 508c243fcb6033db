#pragma once
// What the requests tell the platform about this client.

#include <QString>

#include <cstdint>

namespace protocol {

// The system's millisecond tick, cut to 32 bits as the platform expects.
uint32_t getTickCount();
// The operating system's description.
QString osDescription();
// The first network adapter's hardware address; empty when there is none.
QString macAddress();
// The installed version (current_version_code of version.ini).
QString installedVersion();

} // namespace protocol
