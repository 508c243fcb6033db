#pragma once
// The protocol layer's settings: the three scrambler keys, the keystream
// addends and the scheme of the live API. They live in section [Protocol]
// of the install folder's config.ini; each missing or unusable value keeps
// its built-in default.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace protocol {

class ProtocolSettings {
public:
    // The built-in defaults.
    ProtocolSettings();

    // Reads [Protocol] of the INI file at `path` (a missing file gives the
    // defaults). Unusable values are logged as errors.
    static ProtocolSettings fromConfigFile(const std::string& path);

    // The settings of this process, read from config.ini on first use.
    static std::shared_ptr<const ProtocolSettings> current();
    static void setCurrentForTesting(const ProtocolSettings& settings);
    // The next current() reads config.ini again.
    static void resetCurrentForTesting();

    const std::string& requestKey() const { return m_requestKey; }
    const std::string& responseKey() const { return m_responseKey; }
    const std::string& fallbackKey() const { return m_fallbackKey; }
    const std::array<uint8_t, 4>& scrambleAddends() const { return m_addends; }
    // "http" or "https".
    const std::string& liveScheme() const { return m_liveScheme; }

    void setRequestKey(const std::string& key) { m_requestKey = key; }
    void setResponseKey(const std::string& key) { m_responseKey = key; }
    void setFallbackKey(const std::string& key) { m_fallbackKey = key; }
    void setScrambleAddends(const std::array<uint8_t, 4>& addends) { m_addends = addends; }
    void setLiveScheme(const std::string& scheme) { m_liveScheme = scheme; }

private:
    std::string m_requestKey;
    std::string m_responseKey;
    std::string m_fallbackKey;
    std::array<uint8_t, 4> m_addends;
    std::string m_liveScheme;
};

} // namespace protocol
