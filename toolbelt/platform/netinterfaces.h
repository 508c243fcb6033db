#pragma once
// Network adapters: getifaddrs(3) for addresses, sysfs class/net for what
// kind of device each is, resolv.conf for the DNS server.

#include <cstdint>
#include <string>
#include <vector>

namespace kxplat {

struct NetInterface {
    std::string name;
    unsigned index = 0;
    std::vector<uint8_t> hardwareAddress;  // empty when the link has none
    std::string ipv4;                      // first IPv4 address other than 0.0.0.0
    std::string netmask;                   // its mask
    bool loopback = false;
    bool physical = false;            // backed by a device (a "device" link in sysfs)
    bool ethernetOrWireless = false;  // link type Ethernet, which wireless cards use too
};

// Every interface, in interface-index order.
std::vector<NetInterface> listNetInterfaces(const std::string& sysClassNet = "/sys/class/net");

// Sets `physical` and `ethernetOrWireless` from sysfs `sysClassNet/<name>`.
// False when `sysClassNet` cannot be read at all.
bool classifyNetInterface(const std::string& sysClassNet, NetInterface* interface);

// The first "nameserver" of resolv.conf (system-wide; may be a local stub
// resolver); empty when none.
std::string firstNameserver(const std::string& resolvConf = "/etc/resolv.conf");

} // namespace kxplat
