/*
 * Builds endpoint lists and looks up default endpoints, opening a separate sound server connection
 * for each call. GetAudioDevices collects the fixed entries and the filtered devices in a vector,
 * then hands them to appendAudioDevices in one go. GetDefaultDeviceId asks for the default names
 * first and then queries the chosen device, whose name becomes the id.
 */
#include "audiodevices.h"

#include "logger.h"
#include "pulseconnection.h"
#include "pulsedevices.h"
#include "soundgrabtuning.h"
#include "unicode.h"

#include <cstdlib>
#include <new>

namespace {

void addEndpoints(const std::vector<PulseDeviceInfo>& devices, bool activeOnly, bool leaveOutMonitors,
                  std::vector<AudioDeviceItem>& items)
{
    for (const PulseDeviceInfo& device : devices) {
        if (device.name.empty() || (leaveOutMonitors && device.isMonitor) || (activeOnly && device.unplugged))
            continue;
        items.push_back({kxplat::utf8ToWide(device.name), kxplat::utf8ToWide(device.description)});
    }
}

} // namespace

void appendAudioDevices(AudioDeviceList& list, std::vector<AudioDeviceItem>&& items)
{
    if (items.empty())
        return;
    const size_t total = static_cast<size_t>(list.count) + items.size();
    auto* grown = static_cast<AudioDeviceItem*>(std::malloc(total * sizeof(AudioDeviceItem)));
    // On failure the caller's list is still whole and valid; only the new items are dropped.
    if (!grown) {
        logError("AudioDevices::GetAudioDevices out of memory for %zu devices", total);
        return;
    }
    // The malloc block holds no objects yet, so each entry is constructed in place, and the old
    // one is destroyed by hand because free runs no destructors.
    for (unsigned i = 0; i < list.count; ++i) {
        new (grown + i) AudioDeviceItem(std::move(list.items[i]));
        list.items[i].~AudioDeviceItem();
    }
    for (size_t i = 0; i < items.size(); ++i)
        new (grown + list.count + i) AudioDeviceItem(std::move(items[i]));
    // Only raw memory is left here; for a list that had no array yet, free accepts a null pointer.
    std::free(list.items);
    list.items = grown;
    list.count = static_cast<unsigned>(total);
}

void AudioDevices::GetAudioDevices(AudioDeviceList& list, int flow, bool activeOnly, bool addDisable)
{
    PulseConnection pulse;
    std::string error;
    if (!pulse.connect(soundgrab::tuning::kPulseOpenTimeoutMs, &error)) {
        logWarning("AudioDevices::GetAudioDevices GetAudioDevices: Could not connect to the sound server: %s",
                   error.c_str());
        return;
    }
    std::vector<AudioDeviceItem> items;
    if (addDisable)
        items.push_back({L"Disable", L"禁用"});
    items.push_back({L"Default", L"默认"});

    std::vector<PulseDeviceInfo> devices;
    bool listed = true;
    if (flow != 1) {
        // The list call stands before && so that it runs in any case, while an earlier failure
        // stays recorded in listed.
        listed = pulsedevices::listSinks(pulse, devices) && listed;
        addEndpoints(devices, activeOnly, false, items);
        devices.clear();
    }
    if (flow != 0) {
        listed = pulsedevices::listSources(pulse, devices) && listed;
        addEndpoints(devices, activeOnly, true, items);
    }
    if (!listed)
        logWarning("AudioDevices::GetAudioDevices GetAudioDevices: Could not enumerate audio endpoints");
    // After a failed enumeration the fixed entries and whatever was found are still appended.
    appendAudioDevices(list, std::move(items));
}

bool GetDefaultDeviceId(std::wstring& id, int flow)
{
    PulseConnection pulse;
    if (!pulse.connect(soundgrab::tuning::kPulseOpenTimeoutMs, nullptr))
        return false;
    std::string sink;
    std::string source;
    if (!pulsedevices::queryDefaults(pulse, sink, source))
        return false;
    PulseDeviceInfo device;
    if (flow == 1) {
        if (source.empty() || !pulsedevices::querySource(pulse, source, device) || device.isMonitor)
            return false;
    } else if (sink.empty() || !pulsedevices::querySink(pulse, sink, device)) {
        return false;
    }
    // Written only once every query has succeeded, so id keeps its old value whenever false is
    // returned.
    id = kxplat::utf8ToWide(device.name);
    return true;
}
