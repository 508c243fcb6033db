#pragma once
// The display adapter's name: the PCI ids of the first DRM card in sysfs,
// named through the pci.ids database when it is installed.

#include <istream>
#include <string>
#include <vector>

namespace kxplat {

// Where Debian's pci.ids (or hwdata) package puts the database.
std::vector<std::string> defaultPciIdsFiles();

// "<vendor> <device>" as pci.ids names them (the way lspci shows them) for
// the lowest-numbered card of `sysClassDrm`; empty when there is no card,
// no database, or the ids are not in it.
std::string displayAdapterName(const std::string& sysClassDrm = "/sys/class/drm",
                               const std::vector<std::string>& pciIdsFiles = defaultPciIdsFiles());

// The same lookup in one pci.ids text.
std::string pciDeviceName(std::istream& pciIds, unsigned vendorId, unsigned deviceId);

} // namespace kxplat
