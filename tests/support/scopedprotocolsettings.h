#pragma once
// The protocol settings of this process for one scope: the given ones while
// the guard lives, config.ini's again once it goes, also when a failed
// assertion ends the test early. For tests that link the protocol layer.

#include "protocolsettings.h"

namespace testsupport {

class ScopedProtocolSettings {
public:
    explicit ScopedProtocolSettings(const protocol::ProtocolSettings& settings = protocol::ProtocolSettings())
    {
        protocol::ProtocolSettings::setCurrentForTesting(settings);
    }
    ~ScopedProtocolSettings() { protocol::ProtocolSettings::resetCurrentForTesting(); }
    ScopedProtocolSettings(const ScopedProtocolSettings&) = delete;
    ScopedProtocolSettings& operator=(const ScopedProtocolSettings&) = delete;
};

} // namespace testsupport
