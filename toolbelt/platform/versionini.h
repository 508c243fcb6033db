#pragma once
// Where version.ini lives: the one rule shared by the update gate and the
// application's writes.

#include <string>

namespace kxplat {

// "<executable folder>/version.ini" when that folder is writable (a portable
// install), else "<data folder>/configure/version.ini" (a system-wide install
// that the user cannot change; the folder is created 0700). Empty when
// neither folder can be had.
std::string versionIniPath();

} // namespace kxplat
