/*
 * Serves cameras from an in-memory list, so capture code can run without hardware. The list
 * answers device and mode queries, and open() gives out a session with its own copy of the device
 * and a share of the probe. A session needs setFormat() first, which renders the picture once,
 * then prepareStream() and start(); copyLatestSample() then repeats that same picture. Sessions
 * report into the probe, whose lock lets a test read it from another thread.
 */
#include "syntheticcamera.h"

#include "camerasession.h"
#include "kxbytearray.h"
#include "testpattern.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace lensgrabtest {

namespace {

class SyntheticSession final : public lensgrab::CameraSession {
public:
    SyntheticSession(std::shared_ptr<SyntheticCameraProbe> probe, SyntheticDevice device)
        : m_probe(std::move(probe)), m_device(std::move(device))
    {
        m_probe->noteSession(+1);
    }
    ~SyntheticSession() override { m_probe->noteSession(-1); }

    int setFormat(const lensgrab::CameraMode& wanted) override
    {
        // Matches on format and size only and ignores nativeCode. A refused mode leaves the
        // earlier sample and the probe's record as they were.
        for (const lensgrab::CameraMode& offered : m_device.modes) {
            if (offered.format == wanted.format && offered.width == wanted.width && offered.height == wanted.height) {
                m_sample = patternSample(wanted.format, wanted.width, wanted.height);
                m_probe->noteFormat(m_device.name, wanted);
                return 0;
            }
        }
        return EINVAL;
    }
    // The sample stays empty until setFormat() has accepted a mode, so this enforces the call
    // order.
    int prepareStream() override { return m_sample.empty() ? EINVAL : 0; }
    int start() override
    {
        m_running = true;
        return 0;
    }
    void stop() override { m_running = false; }
    int copyLatestSample(KxByteArray& sample, int paddingBytes) override
    {
        if (!m_running)
            return 0;
        // Read again on each call, so a test can change the size in mid-stream.
        const int wanted = m_probe->sampleBytes();
        const int bytes = wanted >= 0 ? wanted : int(m_sample.size());
        sample.resize(bytes + paddingBytes);
        char* to = sample.data();
        // The zeros cover both the padding and the part of a grown sample past the picture. A
        // 640x480 YUYV picture has 614400 bytes: with 700000 wanted, the last 85600 stay zero;
        // with 1000 wanted, only the first 1000 are copied. The returned count leaves the padding
        // out.
        std::memset(to, 0, size_t(bytes + paddingBytes));
        std::memcpy(to, m_sample.data(), std::min(size_t(bytes), m_sample.size()));
        return bytes;
    }

private:
    std::shared_ptr<SyntheticCameraProbe> m_probe;
    SyntheticDevice m_device;
    std::string m_sample;
    bool m_running = false;
};

} // namespace

lensgrab::CameraMode mode(lensgrab::CameraPixelFormat format, int width, int height)
{
    return {format, width, height, uint32_t(format)};
}

std::optional<std::wstring> SyntheticCameraProbe::openedDevice() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_openedDevice;
}

std::optional<lensgrab::CameraMode> SyntheticCameraProbe::openedMode() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_openedMode;
}

int SyntheticCameraProbe::openSessions() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_openSessions;
}

void SyntheticCameraProbe::setSampleBytes(int bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_sampleBytes = bytes;
}

void SyntheticCameraProbe::noteFormat(const std::wstring& device, const lensgrab::CameraMode& mode)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_openedDevice = device;
    m_openedMode = mode;
}

void SyntheticCameraProbe::noteSession(int change)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_openSessions += change;
}

int SyntheticCameraProbe::sampleBytes() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sampleBytes;
}

SyntheticCamera::SyntheticCamera(std::vector<SyntheticDevice> devices) : m_devices(std::move(devices)) {}

// The pointer leads into m_devices, which is not changed after construction.
const SyntheticDevice* SyntheticCamera::find(const lensgrab::CameraDevice& device) const
{
    for (const SyntheticDevice& candidate : m_devices) {
        if (candidate.identity == device.identity)
            return &candidate;
    }
    return nullptr;
}

bool SyntheticCamera::listDevices(std::vector<lensgrab::CameraDevice>& devices)
{
    // Appends to the caller's list without clearing it.
    for (const SyntheticDevice& device : m_devices)
        devices.push_back({device.name, device.identity, "synthetic:" + device.identity});
    return true;
}

int SyntheticCamera::listModes(const lensgrab::CameraDevice& device, std::vector<lensgrab::CameraMode>& modes)
{
    const SyntheticDevice* found = find(device);
    if (!found)
        return ENODEV;
    modes.insert(modes.end(), found->modes.begin(), found->modes.end());
    return 0;
}

int SyntheticCamera::open(const lensgrab::CameraDevice& device, std::unique_ptr<lensgrab::CameraSession>& session)
{
    const SyntheticDevice* found = find(device);
    if (!found)
        return ENODEV;
    session = std::make_unique<SyntheticSession>(m_probe, *found);
    return 0;
}

} // namespace lensgrabtest
