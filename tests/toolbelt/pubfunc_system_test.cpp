/*
 * Checks the queries about the operating system, processor, network and display adapter in two
 * ways. Tests on the live machine assert only shape and range, because the values differ from host
 * to host. The others hand the kxplat parsers literal text or a made-up sysfs tree in a temporary
 * directory, where exact results can be expected. The version and processor load tests depend on
 * call order: each expects to make the first such call in its process.
 */
#include "pubfunc.h"

#include "displayadapter.h"
#include "netinterfaces.h"
#include "osrelease.h"
#include "processorinfo.h"
#include "procstat.h"
#include "unicode.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>

using testsupport::TempDir;
using testsupport::writeFile;

namespace {

std::string narrow(const std::wstring& text)
{
    return kxplat::wideToUtf8(text);
}

// Creates one level only, so parents have to be made first. A failed ASSERT returns from this
// helper but not from the calling test, which then goes on with the failure recorded.
void makeDir(const std::string& path)
{
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
}

} // namespace

// Facts of this machine: well-formed, without asserting what they are.
TEST(SystemFacts, OperatingSystemAndProcessor)
{
    // Has to run before initVersionInfo, which changes the answer from 0 to 8.
    EXPECT_EQ(pubfunc::getOSVersion(), 0);  // nothing stored yet
    pubfunc::initVersionInfo();
    EXPECT_EQ(pubfunc::getOSVersion(), 8);
    EXPECT_TRUE(pubfunc::isAboveVista());

    const std::string os = narrow(pubfunc::GetOSVer());
    // The whole text must match, for example "Some OS 1 (6.1.0", a tab, then "osbit 64)".
    EXPECT_TRUE(std::regex_match(os, std::regex(R"(.+ \(\d+\.\d+\.\d+\tosbit (64|32)\))"))) << os;

    EXPECT_GE(pubfunc::GetCpuNumber(), 1);
    EXPECT_GT(pubfunc::GetMemoryTotal(), 0);
    const std::string cpu = narrow(pubfunc::getCPUName());
    EXPECT_EQ(cpu.find_first_of("\t\r\n"), std::string::npos) << cpu;
    // An empty name is accepted, and front and back may not be called on an empty string.
    if (!cpu.empty()) {
        EXPECT_NE(cpu.front(), ' ');
        EXPECT_NE(cpu.back(), ' ');
    }
}

TEST(SystemFacts, ProcessorLoadNeedsABaseline)
{
    // The first call has no earlier sample to compare with, so it reports -1 and leaves a baseline
    // for the second.
    EXPECT_EQ(pubfunc::GetCPUUsage(), -1);
    // Load is worked out from tick counters, which advance in coarse steps. Spinning for 60 ms
    // gives them time to move; with no progress between the samples there would be no percentage
    // to report.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
    volatile unsigned spin = 0;
    while (std::chrono::steady_clock::now() < end)
        spin = spin + 1;
    const int load = pubfunc::GetCPUUsage();
    EXPECT_GE(load, 0);
    EXPECT_LE(load, 100);
}

TEST(SystemFacts, NetworkAdapters)
{
    const std::vector<kxplat::NetInterface> interfaces = kxplat::listNetInterfaces();
    bool sawLoopback = false;
    bool sawAdapterWithAddress = false;
    unsigned lastIndex = 0;
    for (const kxplat::NetInterface& interface : interfaces) {
        // Equal neighbours pass, so several entries may share one interface index.
        EXPECT_GE(interface.index, lastIndex) << interface.name;  // index order
        lastIndex = interface.index;
        if (interface.loopback && interface.ipv4 == "127.0.0.1")
            sawLoopback = true;
        if (!interface.loopback && !interface.hardwareAddress.empty())
            sawAdapterWithAddress = true;
    }
    EXPECT_TRUE(sawLoopback);
    // A host with a lone loopback entry does not pass; the test needs at least two entries.
    ASSERT_GE(interfaces.size(), 2u);

    const std::string mac = narrow(pubfunc::getMacAddr());
    if (sawAdapterWithAddress) {
        // Upper-case pairs joined by dashes; two or more pairs are accepted, so the length is not
        // fixed at six bytes.
        EXPECT_TRUE(std::regex_match(mac, std::regex("[0-9A-F]{2}(-[0-9A-F]{2})+"))) << mac;
    }
    EXPECT_EQ(narrow(pubfunc::getMacAddr()), mac);  // cached

    // The marker tells a call that succeeded without supplying an address from one that filled it
    // in. The format is checked only in the second case.
    std::string ip = "unset";
    std::string mask = "unset";
    if (pubfunc::GetRegistryIP(&ip, &mask, nullptr) && ip != "unset") {
        const std::regex quad(R"(\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})");
        EXPECT_TRUE(std::regex_match(ip, quad)) << ip;
        EXPECT_TRUE(std::regex_match(mask, quad)) << mask;
    }
    EXPECT_EQ(narrow(pubfunc::GetDisplayAdapterName()).find('\n'), std::string::npos);
}

// What kind of adapter each is comes from sysfs: a device link makes it
// physical, the link type Ethernet covers wired and wireless cards.
TEST(SystemFacts, AdapterKindsFromSysfs)
{
    TempDir root;
    const std::string net = root.file("net");
    makeDir(net);
    // One shared folder serves as the target of the device links; what it contains plays no part
    // in the expected results.
    makeDir(root.file("pci"));
    struct Case {
        const char* name;
        const char* type;
        bool device;
        bool physical;
        bool ethernetOrWireless;
    };
    // The last two rows separate the flags: veth7 has type 1 but no device link, while tun7 has
    // the link but another type. Neither flag may therefore be derived from the other.
    const Case cases[] = {
        {"eth7", "1\n", true, true, true},
        {"wlan7", "1\n", true, true, true},
        {"veth7", "1\n", false, false, true},
        {"tun7", "65534\n", true, true, false},
    };
    for (const Case& c : cases) {
        const std::string folder = net + "/" + c.name;
        makeDir(folder);
        writeFile(folder + "/type", c.type);
        if (c.device) {
            ASSERT_EQ(::symlink(root.file("pci").c_str(), (folder + "/device").c_str()), 0);
        }
    }
    makeDir(net + "/wlan7/wireless");

    for (const Case& c : cases) {
        kxplat::NetInterface interface;
        interface.name = c.name;
        ASSERT_TRUE(kxplat::classifyNetInterface(net, &interface)) << c.name;
        EXPECT_EQ(interface.physical, c.physical) << c.name;
        EXPECT_EQ(interface.ethernetOrWireless, c.ethernetOrWireless) << c.name;
    }
    // The name exists in the other tree, so the failure comes from the absent folder alone.
    kxplat::NetInterface missing;
    missing.name = "eth7";
    EXPECT_FALSE(kxplat::classifyNetInterface(root.file("absent"), &missing));

    // The commented-out server must be skipped and the first of the two live ones taken. A file
    // without a server and a file that does not exist both give an empty string.
    writeFile(root.file("resolv.conf"), "# generated\nsearch example.test\n#nameserver 9.9.9.9\n"
                                        "nameserver 10.1.2.3\nnameserver 10.4.5.6\n");
    EXPECT_EQ(kxplat::firstNameserver(root.file("resolv.conf")), "10.1.2.3");
    writeFile(root.file("empty.conf"), "search example.test\n");
    EXPECT_EQ(kxplat::firstNameserver(root.file("empty.conf")), "");
    EXPECT_EQ(kxplat::firstNameserver(root.file("absent.conf")), "");
}

TEST(SystemFacts, TextsOfProcAndOsRelease)
{
    struct OsCase {
        const char* text;
        const char* name;
    };
    // PRETTY_NAME wins even when NAME comes first, and NAME is the fallback. Either kind of quote
    // is stripped, backslash escapes inside are resolved, and a commented line does not count.
    const OsCase osCases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
        {"ID=arch\nNAME=Arch\n", "Arch"},
        {"PRETTY_NAME='Some \\\"Quoted\\\" OS'\n", "Some \"Quoted\" OS"},
        {"# PRETTY_NAME=\"no\"\nID=x\n", ""},
        {"", ""},
    };
    for (const OsCase& c : osCases)
        EXPECT_EQ(kxplat::osPrettyNameFrom(c.text), c.name) << c.text;

    const char cpuInfo[] = "processor\t: 0\nmodel name\t: Example CPU @ 3.00GHz\ncpu MHz\t\t: 2995.5\n"
                           "processor\t: 1\nmodel name\t: Second\n";
    // Two processors carry this field; the first one is returned, without the tab and blank around
    // the colon.
    EXPECT_EQ(kxplat::cpuInfoField(cpuInfo, "model name"), "Example CPU @ 3.00GHz");
    EXPECT_EQ(kxplat::cpuInfoField(cpuInfo, "cpu MHz"), "2995.5");
    EXPECT_EQ(kxplat::cpuInfoField(cpuInfo, "flags"), "");

    kxplat::CpuTimes times;
    ASSERT_TRUE(kxplat::parseCpuTimes("cpu  100 20 30 800 50 0 0 0 7 0\ncpu0 1 2 3 4 5 6 7 8 0 0\n", &times));
    // 100 + 20 + 30 + 800 + 50 = 1000; the 7 in the ninth field is left out, as adding it would
    // count that time twice.
    EXPECT_EQ(times.totalTicks, 1000u);  // guest time is inside user already
    // The fourth and fifth fields, idle and I/O wait, are not busy time: 1000 - 800 - 50 = 150.
    EXPECT_EQ(times.busyTicks, 150u);
    // A line for a single processor does not stand in for the summary line, and a summary line
    // with too few fields is refused as well.
    EXPECT_FALSE(kxplat::parseCpuTimes("cpu0 1 2 3 4 5\nintr 7\n", &times));
    EXPECT_FALSE(kxplat::parseCpuTimes("cpu  1 2\n", &times));

    struct LoadCase {
        kxplat::CpuTimes before;
        kxplat::CpuTimes after;
        int percent;
    };
    // Each pair is busy ticks, then total ticks. The first row gives (125 - 100) / (1100 - 1000) =
    // 25 percent; the third would give 200 and is held at 100; the fourth has busy time going down
    // and gives 0.
    const LoadCase loads[] = {
        {{100, 1000}, {125, 1100}, 25},
        {{100, 1000}, {100, 1100}, 0},
        {{100, 1000}, {300, 1100}, 100},  // idle stepped back: clamped
        {{100, 1000}, {90, 1100}, 0},
        {{100, 1000}, {150, 1000}, -1},   // no time passed
    };
    for (const LoadCase& c : loads)
        EXPECT_EQ(kxplat::cpuLoadPercent(c.before, c.after), c.percent) << c.after.busyTicks;
}

TEST(SystemFacts, DisplayAdapterThroughPciIds)
{
    // Indentation sets the level: none for a vendor, one tab for a device, two for a subsystem.
    // Device 2504 is listed under both vendors, so a lookup has to stay inside the block of its
    // own vendor.
    const char pciIds[] = "# pci.ids\n"
                          "10de  NVIDIA Corporation\n"
                          "\t1f08  TU106 [GeForce RTX 2060 Rev. A]\n"
                          "\t\t1043 86f2  Some board\n"
                          "\t2504  GA106 [GeForce RTX 3060 Lite Hash Rate]\n"
                          "8086  Intel Corporation\n"
                          "\t2504  Not this one\n"
                          "C 03  Display controller\n";
    struct Case {
        unsigned vendor;
        unsigned device;
        const char* name;
    };
    const Case cases[] = {
        {0x10de, 0x2504, "NVIDIA Corporation GA106 [GeForce RTX 3060 Lite Hash Rate]"},
        {0x8086, 0x2504, "Intel Corporation Not this one"},
        {0x10de, 0x86f2, ""},  // a subsystem id is not a device
        {0x10de, 0x9999, ""},
        {0x1234, 0x2504, ""},
    };
    for (const Case& c : cases) {
        // A lookup consumes the stream, so each case reads from a fresh one.
        std::istringstream in(pciIds);
        EXPECT_EQ(kxplat::pciDeviceName(in, c.vendor, c.device), c.name) << std::hex << c.vendor << ":" << c.device;
    }

    // The lowest-numbered card is used; connector entries are not cards.
    TempDir root;
    const std::string drm = root.file("drm");
    makeDir(drm);
    // card1 is created before card0, so taking the first card made would give the wrong answer.
    // The connector entry has a device folder too, but no id files.
    for (const char* card : {"card1", "card0", "card0-HDMI-A-1"}) {
        makeDir(drm + "/" + card);
        makeDir(drm + "/" + card + "/device");
    }
    writeFile(drm + "/card0/device/vendor", "0x10de\n");
    writeFile(drm + "/card0/device/device", "0x1f08\n");
    writeFile(drm + "/card1/device/vendor", "0x8086\n");
    writeFile(drm + "/card1/device/device", "0x2504\n");
    writeFile(root.file("pci.ids"), pciIds);
    // The id lists are tried in order and one that cannot be opened is passed over. With no usable
    // list, or no card folder, the name is empty.
    EXPECT_EQ(kxplat::displayAdapterName(drm, {root.file("absent.ids"), root.file("pci.ids")}),
              "NVIDIA Corporation TU106 [GeForce RTX 2060 Rev. A]");
    EXPECT_EQ(kxplat::displayAdapterName(drm, {root.file("absent.ids")}), "");
    EXPECT_EQ(kxplat::displayAdapterName(root.file("nodrm"), {root.file("pci.ids")}), "");
}
