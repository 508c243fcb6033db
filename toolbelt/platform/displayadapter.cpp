/*
 * Finds a readable name for the display adapter. The lowest-numbered card folder under the given
 * sysfs path supplies the vendor and device ids, which are then looked up in a pci.ids text file.
 * An empty string is the answer whenever a step finds nothing.
 */
#include "displayadapter.h"

#include "paths.h"

#include <dirent.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace kxplat {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// "0x10de\n" -> 0x10de; false when the file is missing or not a number.
bool readHexId(const std::string& path, unsigned* id)
{
    std::ifstream file(path);
    std::string text;
    if (!(file >> text))
        return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    // PCI ids have 16 bits, so a larger value is refused; *id is written only on success.
    if (end == text.c_str() || value > 0xFFFF)
        return false;
    *id = static_cast<unsigned>(value);
    return true;
}

// The card folder with the lowest number ("card0", "card1"; connectors such
// as "card0-HDMI-A-1" are skipped); empty when there is none.
std::string firstCard(const std::string& sysClassDrm)
{
    std::unique_ptr<DIR, DirCloser> dir(::opendir(sysClassDrm.c_str()));
    if (!dir)
        return {};
    long best = -1;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        // A bare "card" must go here, because strtol would give 0 for it and it would pass as card
        // 0.
        if (name.compare(0, 4, "card") != 0 || name.size() == 4)
            continue;
        char* end = nullptr;
        const long number = std::strtol(name.c_str() + 4, &end, 10);
        if (*end != '\0' || number < 0)
            continue;
        // Compared as numbers because readdir promises no order and text order would put "card10"
        // before "card2".
        if (best < 0 || number < best)
            best = number;
    }
    return best < 0 ? std::string() : joinPath(sysClassDrm, "card" + std::to_string(best));
}

// A line "<4 hex digits>  <name>" after `indent` tabs: true with its id and name.
bool parseIdLine(const std::string& line, size_t indent, unsigned* id, std::string* name)
{
    // Four digits, a blank and at least one more character; this also keeps the indexing below in
    // range.
    if (line.size() < indent + 6)
        return false;
    for (size_t i = 0; i < indent; ++i) {
        if (line[i] != '\t')
            return false;
    }
    unsigned value = 0;
    for (size_t i = indent; i < indent + 4; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (!std::isxdigit(c))
            return false;
        // Shifts in one hex digit at a time: "12ab" goes 1, 18, 298, 4779, which is 0x12ab.
        value = value * 16 + static_cast<unsigned>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    if (line[indent + 4] != ' ')
        return false;
    *id = value;
    const size_t nameStart = line.find_first_not_of(' ', indent + 4);
    *name = nameStart == std::string::npos ? std::string() : line.substr(nameStart);
    return true;
}

} // namespace

std::vector<std::string> defaultPciIdsFiles()
{
    return {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"};
}

// Reads forward in one pass, so the stream must start before the vendor's line. Unindented lines
// are vendors, one tab marks a device of the vendor above, and two tabs mark a subsystem, which is
// skipped.
std::string pciDeviceName(std::istream& pciIds, unsigned vendorId, unsigned deviceId)
{
    std::string vendorName;
    bool inVendor = false;
    for (std::string line; std::getline(pciIds, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        unsigned id = 0;
        std::string name;
        if (line[0] != '\t') {
            if (inVendor)
                return {};  // the vendor's devices are over
            if (parseIdLine(line, 0, &id, &name) && id == vendorId) {
                inVendor = true;
                vendorName = name;
            }
            continue;
        }
        // Device ids are unique only within a vendor, so a match counts only after the vendor's
        // line was seen.
        if (inVendor && line.size() > 1 && line[1] != '\t' && parseIdLine(line, 1, &id, &name) && id == deviceId)
            return vendorName + " " + name;
    }
    return {};
}

std::string displayAdapterName(const std::string& sysClassDrm, const std::vector<std::string>& pciIdsFiles)
{
    const std::string card = firstCard(sysClassDrm);
    if (card.empty())
        return {};
    unsigned vendorId = 0;
    unsigned deviceId = 0;
    if (!readHexId(joinPath(card, "device/vendor"), &vendorId) ||
        !readHexId(joinPath(card, "device/device"), &deviceId))
        return {};
    for (const std::string& path : pciIdsFiles) {
        std::ifstream file(path);
        // The first file that opens settles the result, even if it does not list the device; later
        // paths serve only when earlier ones cannot be opened.
        if (file)
            return pciDeviceName(file, vendorId, deviceId);
    }
    return {};
}

} // namespace kxplat
