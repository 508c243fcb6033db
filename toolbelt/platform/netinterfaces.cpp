/*
 * Builds one record per network interface by merging the entries of getifaddrs, then adds what
 * sysfs tells about the device. listNetInterfaces fills in names, flags and addresses first,
 * because classifyNetInterface finds the sysfs folder by the record's name. firstNameserver stands
 * apart and scans a resolver configuration for its first usable line. No results are kept between
 * calls, so each call reads the system afresh.
 */
#include "netinterfaces.h"

#include "paths.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace kxplat {

namespace {

struct IfAddrsFree {
    void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};

std::string dottedQuad(const sockaddr* address)
{
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
        return {};
    return text;
}

} // namespace

bool classifyNetInterface(const std::string& sysClassNet, NetInterface* interface)
{
    if (::access(sysClassNet.c_str(), R_OK | X_OK) != 0)
        return false;
    const std::string folder = joinPath(sysClassNet, interface->name);
    struct stat st {};
    // lstat looks at the link itself, so the entry counts even if its target cannot be reached.
    interface->physical = ::lstat(joinPath(folder, "device").c_str(), &st) == 0;
    std::ifstream typeFile(joinPath(folder, "type"));
    int type = -1;
    // A missing or unreadable file fails the extraction, which leaves the flag false.
    interface->ethernetOrWireless = (typeFile >> type) && type == ARPHRD_ETHER;
    return true;
}

std::vector<NetInterface> listNetInterfaces(const std::string& sysClassNet)
{
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0)
        return {};
    std::unique_ptr<ifaddrs, IfAddrsFree> list(raw);

    std::map<std::string, NetInterface> byName;
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        if (!entry->ifa_name)
            continue;
        // getifaddrs gives one entry per address, so a name can come up several times; keying by
        // name folds, say, the AF_PACKET and AF_INET entries of eth0 into one record.
        NetInterface& interface = byName[entry->ifa_name];
        interface.name = entry->ifa_name;
        interface.loopback = interface.loopback || (entry->ifa_flags & IFF_LOOPBACK) != 0;
        if (!entry->ifa_addr)
            continue;
        if (entry->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            // The copy stops at the end of the sll_addr array, whatever length the entry states.
            const size_t length = std::min<size_t>(link->sll_halen, sizeof link->sll_addr);
            interface.hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
        } else if (entry->ifa_addr->sa_family == AF_INET && interface.ipv4.empty()) {
            const std::string address = dottedQuad(entry->ifa_addr);
            if (!address.empty() && address != "0.0.0.0") {
                interface.ipv4 = address;
                interface.netmask = entry->ifa_netmask ? dottedQuad(entry->ifa_netmask) : std::string();
            }
        }
    }

    std::vector<NetInterface> interfaces;
    for (auto& [name, interface] : byName) {
        // Gives 0 if the interface has gone since the list was taken; such a record sorts first.
        interface.index = ::if_nametoindex(name.c_str());
        // The result is ignored: without sysfs the record is still listed, with both device flags
        // at their default of false.
        classifyNetInterface(sysClassNet, &interface);
        interfaces.push_back(std::move(interface));
    }
    std::sort(interfaces.begin(), interfaces.end(),
              [](const NetInterface& a, const NetInterface& b) { return a.index < b.index; });
    return interfaces;
}

std::string firstNameserver(const std::string& resolvConf)
{
    std::ifstream file(resolvConf);
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string keyword;
        std::string address;
        // Lines with fewer than two words, and comment lines, fall through to the next one.
        if ((words >> keyword >> address) && keyword == "nameserver")
            return address;
    }
    return {};
}

} // namespace kxplat
