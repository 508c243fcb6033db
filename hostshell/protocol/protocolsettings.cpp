/*
 * Holds the protocol's keys, addends and live scheme, starting from built-in defaults that the
 * "Protocol" section of an ini file can override one by one. Values that fail their check are
 * logged and the default stays, except that a short request or response key is stored and only
 * logged. One shared, read-only instance is loaded from the config file on first use and handed
 * out under a lock; tests can replace or clear it.
 */
#include "protocolsettings.h"

#include "endpointsettings.h"
#include "protocoltuning.h"
#include "rejectedvalue.h"

#include "inifile.h"
#include "logger.h"

#include <mutex>
#include <sstream>

namespace protocol {

namespace {

constexpr const char* kSection = "Protocol";

// Guards the pointer below, not the settings it points to, which are const once published.
std::mutex g_currentLock;
std::shared_ptr<const ProtocolSettings> g_current;

// "a,b,c,d" with each a number 0..255 (decimal, or hexadecimal after "0x").
bool parseAddends(const std::string& text, std::array<uint8_t, 4>& addends)
{
    // Parsed into a local array so that `addends` is untouched on failure; the caller relies on
    // this to keep the defaults.
    std::array<uint8_t, 4> parsed{};
    std::istringstream in(text);
    std::string part;
    size_t count = 0;
    while (std::getline(in, part, ',')) {
        if (count == parsed.size())
            return false;
        size_t used = 0;
        unsigned long value = 0;
        try {
            // Base 0 makes stoul recognise the "0x" prefix. It throws on an empty or non-numeric
            // part, so "1,,2,3" is refused.
            value = std::stoul(part, &used, 0);
        } catch (...) {
            return false;
        }
        // stoul skips blanks before a number but not after it, so "1 , 2, 3, 4" needs this loop.
        // Anything else left over, as in "12x", is refused.
        while (used < part.size() && (part[used] == ' ' || part[used] == '\t'))
            ++used;
        if (used != part.size() || value > 255)
            return false;
        parsed[count++] = static_cast<uint8_t>(value);
    }
    if (count != parsed.size())
        return false;
    addends = parsed;
    return true;
}

// A key the scrambler would replace by the fallback key: said once, when the
// settings are read.
void checkKey(const char* name, const std::string& key)
{
    if (key.size() < tuning::kScrambleKeyBytes)
        logError("ProtocolSettings %s is shorter than %zu characters: the fallback key is used in its place", name,
                 tuning::kScrambleKeyBytes);
}

} // namespace

ProtocolSettings::ProtocolSettings()
    : m_requestKey(tuning::kDefaultRequestKey),
      m_responseKey(tuning::kDefaultResponseKey),
      m_fallbackKey(tuning::kDefaultFallbackKey),
      m_addends{tuning::kDefaultScrambleAddends[0], tuning::kDefaultScrambleAddends[1],
                tuning::kDefaultScrambleAddends[2], tuning::kDefaultScrambleAddends[3]},
      m_liveScheme(tuning::kDefaultLiveScheme)
{
}

ProtocolSettings ProtocolSettings::fromConfigFile(const std::string& path)
{
    ProtocolSettings settings;
    const kxplat::IniFile ini(path);
    if (auto key = ini.find(kSection, "requestKey"))
        settings.m_requestKey = *key;
    if (auto key = ini.find(kSection, "responseKey"))
        settings.m_responseKey = *key;
    if (auto key = ini.find(kSection, "fallbackKey")) {
        // The fallback key is what short keys are replaced by, so it must itself be long enough
        // before it is taken.
        if (key->size() >= tuning::kScrambleKeyBytes)
            settings.m_fallbackKey = *key;
        else
            logError("ProtocolSettings fallbackKey is shorter than %zu characters: the built-in fallback key is used",
                     tuning::kScrambleKeyBytes);
    }
    checkKey("requestKey", settings.m_requestKey);
    checkKey("responseKey", settings.m_responseKey);
    if (auto text = ini.find(kSection, "scrambleAddends")) {
        if (!parseAddends(*text, settings.m_addends))
            logError("ProtocolSettings scrambleAddends %s is not four numbers 0..255: the built-in addends are used",
                     rejectedValueForLog(*text).c_str());
    }
    if (auto scheme = ini.find(kSection, "liveScheme")) {
        if (*scheme == "http" || *scheme == "https")
            settings.m_liveScheme = *scheme;
        else
            logError("ProtocolSettings liveScheme %s is neither http nor https: http is used",
                     rejectedValueForLog(*scheme).c_str());
    }
    return settings;
}

std::shared_ptr<const ProtocolSettings> ProtocolSettings::current()
{
    // The lock is held while the file is read, so threads that arrive together at first use load
    // it once and get the same instance.
    std::lock_guard<std::mutex> guard(g_currentLock);
    if (!g_current)
        g_current = std::make_shared<const ProtocolSettings>(fromConfigFile(getConfigFilePath().toStdString()));
    return g_current;
}

void ProtocolSettings::setCurrentForTesting(const ProtocolSettings& settings)
{
    std::lock_guard<std::mutex> guard(g_currentLock);
    // Callers that already hold a pointer from current() keep the old settings alive and
    // unchanged; only later calls see the new ones.
    g_current = std::make_shared<const ProtocolSettings>(settings);
}

void ProtocolSettings::resetCurrentForTesting()
{
    std::lock_guard<std::mutex> guard(g_currentLock);
    // The next call of current() reads the config file again.
    g_current.reset();
}

} // namespace protocol
