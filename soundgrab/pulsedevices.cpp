/*
 * Asks the server about its devices and makes the asynchronous answers look like plain calls. Each
 * look-up starts an operation whose callback copies the reply into a caller-side object, then
 * waits on the connection, which is where the callbacks run. The info structures belong to
 * libpulse and last just for the callback, so everything needed is copied out there. A look-up on
 * a connection that is not ready fails at once.
 */
#include "pulsedevices.h"

#include "pulseconnection.h"
#include "soundgrabtuning.h"

#include <pulse/introspect.h>

namespace {

template <class Info>
bool activePortUnplugged(const Info* info)
{
    // A port whose availability is unknown does not count as unplugged, nor does a device without
    // an active port.
    return info->active_port && info->active_port->available == PA_PORT_AVAILABLE_NO;
}

void copySink(const pa_sink_info* info, PulseDeviceInfo& out)
{
    out.name = info->name ? info->name : "";
    // Falls back to the name, so that has to be copied first.
    out.description = info->description ? info->description : out.name;
    out.monitorSource = info->monitor_source_name ? info->monitor_source_name : "";
    out.isMonitor = false;
    out.unplugged = activePortUnplugged(info);
    out.spec = info->sample_spec;
    out.map = info->channel_map;
}

void copySource(const pa_source_info* info, PulseDeviceInfo& out)
{
    out.name = info->name ? info->name : "";
    out.description = info->description ? info->description : out.name;
    out.monitorSource.clear();
    // An ordinary source, such as a microphone, carries the invalid index here.
    out.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
    out.unplugged = activePortUnplugged(info);
    out.spec = info->sample_spec;
    out.map = info->channel_map;
}

void onSink(pa_context*, const pa_sink_info* info, int eol, void* userdata)
{
    // The callback comes once per device with eol 0, then once more with a nonzero eol and no
    // device, for the end of the list or an error.
    if (eol == 0 && info) {
        auto* list = static_cast<std::vector<PulseDeviceInfo>*>(userdata);
        list->emplace_back();
        copySink(info, list->back());
    }
}

void onSource(pa_context*, const pa_source_info* info, int eol, void* userdata)
{
    if (eol == 0 && info) {
        auto* list = static_cast<std::vector<PulseDeviceInfo>*>(userdata);
        list->emplace_back();
        copySource(info, list->back());
    }
}

// The caller has already started op with found as its userdata, but found fills during the wait
// here. An unknown name also finishes the operation, with nothing found, hence the check for
// empty. On failure info keeps its old contents.
bool queryOne(PulseConnection& pulse, std::vector<PulseDeviceInfo>& found, PulseDeviceInfo& info, pa_operation* op)
{
    const bool done = pulse.waitOperation(op, soundgrab::tuning::kPulseOpenTimeoutMs);
    if (!done || found.empty())
        return false;
    info = found.front();
    return true;
}

} // namespace

namespace pulsedevices {

bool querySink(PulseConnection& pulse, const std::string& name, PulseDeviceInfo& info)
{
    if (!pulse.isReady())
        return false;
    std::vector<PulseDeviceInfo> found;
    return queryOne(pulse, found, info, pa_context_get_sink_info_by_name(pulse.context(), name.c_str(), onSink, &found));
}

bool querySource(PulseConnection& pulse, const std::string& name, PulseDeviceInfo& info)
{
    if (!pulse.isReady())
        return false;
    std::vector<PulseDeviceInfo> found;
    return queryOne(pulse, found, info,
                    pa_context_get_source_info_by_name(pulse.context(), name.c_str(), onSource, &found));
}

// Devices are appended to what the vector already holds, and some may have been added even when
// the answer is false.
bool listSinks(PulseConnection& pulse, std::vector<PulseDeviceInfo>& sinks)
{
    if (!pulse.isReady())
        return false;
    return pulse.waitOperation(pa_context_get_sink_info_list(pulse.context(), onSink, &sinks),
                               soundgrab::tuning::kPulseOpenTimeoutMs);
}

bool listSources(PulseConnection& pulse, std::vector<PulseDeviceInfo>& sources)
{
    if (!pulse.isReady())
        return false;
    return pulse.waitOperation(pa_context_get_source_info_list(pulse.context(), onSource, &sources),
                               soundgrab::tuning::kPulseOpenTimeoutMs);
}

bool queryDefaults(PulseConnection& pulse, std::string& sink, std::string& source)
{
    if (!pulse.isReady())
        return false;
    // Filled in place of the caller's strings, so these stay untouched when the wait fails.
    struct Defaults {
        std::string sink;
        std::string source;
    } defaults;
    // Captures nothing, because it must convert to a plain C function pointer; the results travel
    // through userdata. A null info leaves both names empty.
    auto onServer = [](pa_context*, const pa_server_info* info, void* userdata) {
        auto* out = static_cast<Defaults*>(userdata);
        if (info) {
            out->sink = info->default_sink_name ? info->default_sink_name : "";
            out->source = info->default_source_name ? info->default_source_name : "";
        }
    };
    if (!pulse.waitOperation(pa_context_get_server_info(pulse.context(), onServer, &defaults),
                             soundgrab::tuning::kPulseOpenTimeoutMs))
        return false;
    sink = defaults.sink;
    source = defaults.source;
    return true;
}

} // namespace pulsedevices
