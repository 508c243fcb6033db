/*
 * Turns four endpoint entries of config.ini into "normal|test" pairs and switches the test half on
 * for the object's lifetime. The constructor takes the file's bytes before its first write, and
 * the destructor writes them back or removes the file, so a process that ends without running the
 * destructor leaves the changed file behind.
 */
#include "installconfig.h"

#include "companionstuning.h"
#include "protocoltuning.h"

#include "inifile.h"
#include "paths.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::optional<std::string> readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The normal half of a value that has two halves, else the built-in endpoint.
std::string normalHalf(const kxplat::IniFile& ini, const char* key, const char* builtIn)
{
    const std::string value = ini.readString("Url", key, "");
    const size_t bar = value.find('|');
    // Exactly one bar with text before it counts: "a:1|b:2" gives "a:1", while no bar, two bars or
    // a leading bar give the built-in endpoint.
    if (bar == std::string::npos || value.find('|', bar + 1) != std::string::npos || bar == 0)
        return builtIn;
    return value.substr(0, bar);
}

} // namespace

InstallConfig::InstallConfig(const std::string& installFolder, const Endpoints& sandbox)
    : m_path(kxplat::joinPath(installFolder, "config.ini")), m_before(readWhole(m_path))
{
    kxplat::IniFile ini(m_path);
    struct Entry {
        const char* key;
        const char* builtIn;
        const std::string& test;
    };
    const Entry entries[] = {
        {"url_livetavix", protocol::tuning::kDefaultLiveEndpoint, sandbox.live},
        {"url_chattavix", protocol::tuning::kDefaultDanmuEndpoint, sandbox.chat},
        {"url_accountlogin", protocol::tuning::kDefaultAccountEndpoint, sandbox.account},
        {"url_speedtest", companions::tuning::kDefaultSpeedTestEndpoint, sandbox.speedTest},
    };
    m_written = true;
    for (const Entry& entry : entries) {
        const std::string value = normalHalf(ini, entry.key, entry.builtIn) + "|" + entry.test;
        // The write stands left of `&&`, so the remaining entries are still written after one has
        // failed.
        m_written = ini.writeString("Url", entry.key, value) && m_written;
    }
    m_written = ini.writeString("Test", "on", "1") && m_written;
}

InstallConfig::~InstallConfig()
{
    if (!m_before) {
        std::remove(m_path.c_str());
        return;
    }
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    out << *m_before;
}
