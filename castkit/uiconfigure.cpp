#include "uiconfigure.h"

#include "applivedatacenter.h"
#include "logger.h"
#include "pubfunc.h"

#include <cwchar>

namespace {

const wchar_t* const kSection = L"Setting Options";
constexpr int kDefaultBitrateKbps = 1000;
constexpr int kDefaultFps = 25;
constexpr int kDefaultRatio = 2;
constexpr int kDefaultNoiseThreshold = 26;
const wchar_t* const kDefaultDevice = L"Default";

// What the engines are given must work: the settings window offers 16 to 30
// frames per second and 500 to 2000 kbit/s; a hand-edited file may go further
// within what capture and encoder handle, but not to a rate or bitrate of
// zero, a negative one, or one no upload carries.
constexpr int kMinFps = 1;
constexpr int kMaxFps = 60;
constexpr int kMinBitrateKbps = 100;
constexpr int kMaxBitrateKbps = 20000;

constexpr UIConfigure::VideoSize kRatioSizes[] = {{640, 360}, {1024, 576}, {1280, 720}, {1920, 1080}};
constexpr int kRatioCount = sizeof kRatioSizes / sizeof kRatioSizes[0];

std::wstring number(int value)
{
    wchar_t text[16];
    std::swprintf(text, sizeof text / sizeof text[0], L"%d", value);
    return text;
}

void write(const wchar_t* key, const std::wstring& value)
{
    pubfunc::setUIConfigureString(kSection, key, value);
}

// `value`, or the default when it lies outside [minimum, maximum].
int inRangeOrDefault(const char* name, int value, int minimum, int maximum, int defaultValue)
{
    if (value >= minimum && value <= maximum)
        return value;
    logWarning("UIConfigure %s = %d out of range, using %d", name, value, defaultValue);
    return defaultValue;
}

int checkedBitrate(int kbps)
{
    return inRangeOrDefault("videoBitrate", kbps, kMinBitrateKbps, kMaxBitrateKbps, kDefaultBitrateKbps);
}

int checkedFps(int fps)
{
    return inRangeOrDefault("videoFps", fps, kMinFps, kMaxFps, kDefaultFps);
}

// Outside the table no picture size would reach the engines.
int checkedRatio(int ratio)
{
    return inRangeOrDefault("videoRatio", ratio, 0, kRatioCount - 1, kDefaultRatio);
}

} // namespace

UIConfigure::UIConfigure(AppLiveDataCenter* dataCenter)
    : m_dataCenter(dataCenter),
      m_videoBitrate(kDefaultBitrateKbps),
      m_videoFps(kDefaultFps),
      m_videoRatio(kDefaultRatio),
      m_noiseThreshold(kDefaultNoiseThreshold)
{
    load();
    m_settingsChanged = false;
}

UIConfigure::~UIConfigure()
{
    disconnect_all();
}

UIConfigure::VideoSize UIConfigure::videoSizeOfRatio(int ratio)
{
    return ratio >= 0 && ratio < kRatioCount ? kRatioSizes[ratio] : kRatioSizes[kDefaultRatio];
}

void UIConfigure::load()
{
    m_loaded = true;
    // Only a hand-edited file holds values out of range.
    m_videoBitrate = checkedBitrate(pubfunc::getUIConfigureInt(kSection, L"videoBitrate", kDefaultBitrateKbps));
    m_videoFps = checkedFps(pubfunc::getUIConfigureInt(kSection, L"videoFps", kDefaultFps));
    m_videoRatio = checkedRatio(pubfunc::getUIConfigureInt(kSection, L"videoRatio", kDefaultRatio));
    m_noiseThreshold = pubfunc::getUIConfigureInt(kSection, L"NoiseThreshold", kDefaultNoiseThreshold);

    setCameraDevice(pubfunc::getUIConfigureString(kSection, L"cameraDevice", L""));

    const std::wstring folder =
        pubfunc::getUIConfigureString(kSection, L"recordSaveFolder", pubfunc::getKxDefaultRecordSaveFolder());
    if (!folder.empty() && folder != m_recordSaveFolder) {
        m_recordFolderChanged = true;
        m_recordSaveFolder = folder;
    }
    setSystemDeviceId(pubfunc::getUIConfigureString(kSection, L"SystemDeviceId", kDefaultDevice));
    setMicDeviceId(pubfunc::getUIConfigureString(kSection, L"MicDeviceId", kDefaultDevice));
}

void UIConfigure::ensureLoaded()
{
    if (m_loaded)
        return;
    load();
    m_settingsChanged = false;
}

int UIConfigure::getVideoBitrate()
{
    return m_videoBitrate.load(std::memory_order_relaxed);
}

int UIConfigure::getVideoFps()
{
    return m_videoFps.load(std::memory_order_relaxed);
}

UIConfigure::VideoSize UIConfigure::getVideoSize()
{
    return videoSizeOfRatio(m_videoRatio.load(std::memory_order_relaxed));
}

int UIConfigure::getNoiseThreshold()
{
    ensureLoaded();
    return m_noiseThreshold;
}

std::wstring UIConfigure::getCameraDevice()
{
    ensureLoaded();
    return m_cameraDevice;
}

std::wstring UIConfigure::getRecordSaveFolder()
{
    ensureLoaded();
    return m_recordSaveFolder;
}

std::wstring UIConfigure::getSystemDeviceId()
{
    ensureLoaded();
    return m_systemDeviceId;
}

std::wstring UIConfigure::getMicDeviceId()
{
    ensureLoaded();
    return m_micDeviceId;
}

void UIConfigure::getConfig(KxVelvane::LiveSettings& settings)
{
    ensureLoaded();
    settings.videoBitrate = m_videoBitrate;
    settings.videoFps = m_videoFps;
    settings.videoRatio = m_videoRatio;
    settings.recordSaveFolder = m_recordSaveFolder;
    settings.systemDeviceId = m_systemDeviceId;
    settings.micDeviceId = m_micDeviceId;
    settings.noiseThreshold = m_noiseThreshold;
}

void UIConfigure::setConfig(const KxVelvane::LiveSettings& settings)
{
    ensureLoaded();
    if (settings.videoBitrate != m_videoBitrate || settings.videoFps != m_videoFps ||
        settings.videoRatio != m_videoRatio)
        m_settingsChanged = true;
    m_videoBitrate = checkedBitrate(settings.videoBitrate);
    m_videoFps = checkedFps(settings.videoFps);
    m_videoRatio = checkedRatio(settings.videoRatio);
    if (!settings.recordSaveFolder.empty()) {
        if (settings.recordSaveFolder != m_recordSaveFolder)
            m_recordFolderChanged = true;
        m_recordSaveFolder = settings.recordSaveFolder;
    }
    setMicDeviceId(settings.micDeviceId);
    setSystemDeviceId(settings.systemDeviceId);
    setNoiseThreshold(settings.noiseThreshold);
    if (m_settingsChanged || m_recordFolderChanged)
        save();
}

void UIConfigure::save()
{
    write(L"videoBitrate", number(m_videoBitrate));
    write(L"videoFps", number(m_videoFps));
    write(L"videoRatio", number(m_videoRatio));
    write(L"recordSaveFolder", m_recordSaveFolder);
    // Marks are cleared before announcing: a receiver that changes the
    // settings again starts a fresh round.
    const bool settingsChanged = m_settingsChanged;
    const bool folderChanged = m_recordFolderChanged;
    m_settingsChanged = false;
    m_recordFolderChanged = false;
    if (!m_dataCenter)
        return;
    if (settingsChanged)
        m_dataCenter->sigSettingsChanged.emit();
    if (folderChanged)
        m_dataCenter->sigRecordFolderChanged.emit();
}

void UIConfigure::setNoiseThreshold(int value)
{
    if (value == m_noiseThreshold)
        return;
    m_noiseThreshold = value;
    write(L"NoiseThreshold", number(value));
    if (m_dataCenter)
        m_dataCenter->sigNoiseThresholdChanged.emit(value);
}

void UIConfigure::setCameraDevice(const std::wstring& name)
{
    if (name == m_cameraDevice)
        return;
    m_cameraDevice = name;
    write(L"cameraDevice", name);
}

void UIConfigure::setCameraDisplaySize(int width, int height)
{
    m_cameraDisplayWidth = width;
    m_cameraDisplayHeight = height;
}

void UIConfigure::setSystemDeviceId(const std::wstring& id)
{
    if (id.empty() || id == m_systemDeviceId)
        return;
    m_systemDeviceId = id;
    write(L"SystemDeviceId", id);
}

void UIConfigure::setMicDeviceId(const std::wstring& id)
{
    if (id.empty() || id == m_micDeviceId)
        return;
    m_micDeviceId = id;
    write(L"MicDeviceId", id);
}
