#pragma once
// Look-ups of the server's sinks (render endpoints) and sources (capture
// endpoints) over a PulseConnection.

#include <pulse/channelmap.h>
#include <pulse/sample.h>

#include <string>
#include <vector>

class PulseConnection;

struct PulseDeviceInfo {
    std::string name;           // the endpoint id
    std::string description;    // the friendly name
    std::string monitorSource;  // sinks: the source that records what they play
    bool isMonitor = false;     // sources: the monitor of a sink
    bool unplugged = false;     // the active port reports nothing plugged in
    pa_sample_spec spec {};
    pa_channel_map map {};
};

namespace pulsedevices {

// name may be a device name or "@DEFAULT_SINK@" / "@DEFAULT_SOURCE@".
bool querySink(PulseConnection& pulse, const std::string& name, PulseDeviceInfo& info);
bool querySource(PulseConnection& pulse, const std::string& name, PulseDeviceInfo& info);
// In the server's order; false when the server did not answer.
bool listSinks(PulseConnection& pulse, std::vector<PulseDeviceInfo>& sinks);
bool listSources(PulseConnection& pulse, std::vector<PulseDeviceInfo>& sources);
// The names of the server's default sink and source (empty when none).
bool queryDefaults(PulseConnection& pulse, std::string& sink, std::string& source);

} // namespace pulsedevices
