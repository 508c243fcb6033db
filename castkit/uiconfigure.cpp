/*
 * Keeps the user's settings in memory and in the configuration file. They are read once at
 * construction, with unusable video values replaced by defaults; later changes go to memory first,
 * then to the file through store, and are then announced through the data center where a signal
 * exists. A failed write loses nothing: the values stay in use, and the next store tries to write
 * all of them. The three video values are atomics that can be read from other threads; the strings
 * have no such protection.
 */
#include "uiconfigure.h"

#include "applivedatacenter.h"
#include "logger.h"
#include "pubfunc.h"
#include "unicode.h"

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

// The saved videoRatio is an index into this table, so reordering it would change what existing
// files mean. Valid are 0 to 3, and the default 2 is 1280x720.
constexpr UIConfigure::VideoSize kRatioSizes[] = {{640, 360}, {1024, 576}, {1280, 720}, {1920, 1080}};
constexpr int kRatioCount = sizeof kRatioSizes / sizeof kRatioSizes[0];

std::wstring number(int value)
{
    // Room for the longest 32-bit value: -2147483648 takes 11 characters and the terminator.
    wchar_t text[16];
    std::swprintf(text, sizeof text / sizeof text[0], L"%d", value);
    return text;
}

std::string keysOf(const std::vector<std::pair<std::wstring, std::wstring>>& pairs)
{
    // Used for the log: names the settings, as in "videoFps,videoRatio", and leaves their values
    // out.
    std::string keys;
    for (const auto& pair : pairs)
        keys += (keys.empty() ? "" : ",") + kxplat::wideToUtf8(pair.first);
    return keys;
}

// `value`, or the default when it lies outside [minimum, maximum].
int inRangeOrDefault(const char* name, int value, int minimum, int maximum, int defaultValue)
{
    // Both limits are allowed, and a value outside is not moved to the nearest one: 60 frames stay
    // 60, but 61 becomes 25.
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
    // Values taken from the file are no change by the user, so the next setConfig does not
    // announce them as one.
    m_settingsChanged = false;
}

UIConfigure::~UIConfigure()
{
    disconnect_all();
}

UIConfigure::VideoSize UIConfigure::videoSizeOfRatio(int ratio)
{
    // Ratio 3 gives 1920x1080; -1 or 4 gives the default size, so the table is not read outside
    // its bounds.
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

    // What is read back is written back at once, in one rewrite.
    Pairs writeBack;
    const std::wstring camera = pubfunc::getUIConfigureString(kSection, L"cameraDevice", L"");
    if (camera != m_cameraDevice) {
        m_cameraDevice = camera;
        writeBack.emplace_back(L"cameraDevice", camera);
    }

    const std::wstring folder =
        pubfunc::getUIConfigureString(kSection, L"recordSaveFolder", pubfunc::getKxDefaultRecordSaveFolder());
    // An empty folder is not taken in. One that is taken in is marked as changed but not written
    // back here; the mark stays until the next save announces it.
    if (!folder.empty() && folder != m_recordSaveFolder) {
        m_recordFolderChanged = true;
        m_recordSaveFolder = folder;
    }
    const std::wstring system = pubfunc::getUIConfigureString(kSection, L"SystemDeviceId", kDefaultDevice);
    if (!system.empty() && system != m_systemDeviceId) {
        m_systemDeviceId = system;
        writeBack.emplace_back(L"SystemDeviceId", system);
    }
    const std::wstring mic = pubfunc::getUIConfigureString(kSection, L"MicDeviceId", kDefaultDevice);
    if (!mic.empty() && mic != m_micDeviceId) {
        m_micDeviceId = mic;
        writeBack.emplace_back(L"MicDeviceId", mic);
    }
    // Nobody asked for this write, so a failure is only logged and not signalled.
    if (!writeBack.empty())
        store(std::move(writeBack), Tell::LogOnly);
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
    // Reads the atomic without loading or locking. Relaxed order is enough, as the value stands
    // alone and no other data depends on it.
    return m_videoBitrate.load(std::memory_order_relaxed);
}

int UIConfigure::getVideoFps()
{
    return m_videoFps.load(std::memory_order_relaxed);
}

UIConfigure::VideoSize UIConfigure::getVideoSize()
{
    // Width and height come from a single read of the ratio, so they belong together even if the
    // setting changes meanwhile.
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
    // The comparison takes the values as given, before the range check. With 1000 in use, a
    // bitrate of 50 sets the mark although the check turns it back into 1000, so it is saved and
    // announced.
    if (settings.videoBitrate != m_videoBitrate || settings.videoFps != m_videoFps ||
        settings.videoRatio != m_videoRatio)
        m_settingsChanged = true;
    m_videoBitrate = checkedBitrate(settings.videoBitrate);
    m_videoFps = checkedFps(settings.videoFps);
    m_videoRatio = checkedRatio(settings.videoRatio);
    // An empty folder means keep the present one.
    if (!settings.recordSaveFolder.empty()) {
        if (settings.recordSaveFolder != m_recordSaveFolder)
            m_recordFolderChanged = true;
        m_recordSaveFolder = settings.recordSaveFolder;
    }
    // These three write and, for the threshold, announce by themselves, without setting a mark; a
    // new microphone alone does not lead to save. The video values are already in place, so a
    // store that has to catch up on an earlier failure writes the new ones.
    setMicDeviceId(settings.micDeviceId);
    setSystemDeviceId(settings.systemDeviceId);
    setNoiseThreshold(settings.noiseThreshold);
    if (m_settingsChanged || m_recordFolderChanged)
        save();
}

void UIConfigure::save()
{
    store({{L"videoBitrate", number(m_videoBitrate)},
           {L"videoFps", number(m_videoFps)},
           {L"videoRatio", number(m_videoRatio)},
           {L"recordSaveFolder", m_recordSaveFolder}},
          Tell::User);
    // Marks are cleared before announcing: a receiver that changes the
    // settings again starts a fresh round. What was not saved is announced
    // all the same: it is in use.
    const bool settingsChanged = m_settingsChanged;
    const bool folderChanged = m_recordFolderChanged;
    m_settingsChanged = false;
    m_recordFolderChanged = false;
    // Without a data center the values are saved but nobody is told; the marks are cleared all the
    // same.
    if (!m_dataCenter)
        return;
    if (settingsChanged)
        m_dataCenter->sigSettingsChanged.emit();
    if (folderChanged)
        m_dataCenter->sigRecordFolderChanged.emit();
}

// Stands in for the caller's pairs after a failed write, so each key ever passed to store must
// appear here, or its change would be lost in that case.
UIConfigure::Pairs UIConfigure::valuesInUse() const
{
    Pairs pairs = {{L"videoBitrate", number(m_videoBitrate)},
                   {L"videoFps", number(m_videoFps)},
                   {L"videoRatio", number(m_videoRatio)},
                   {L"NoiseThreshold", number(m_noiseThreshold)},
                   {L"cameraDevice", m_cameraDevice}};
    // An empty one is never taken in: the file's value, if any, stands.
    if (!m_recordSaveFolder.empty())
        pairs.emplace_back(L"recordSaveFolder", m_recordSaveFolder);
    if (!m_systemDeviceId.empty())
        pairs.emplace_back(L"SystemDeviceId", m_systemDeviceId);
    if (!m_micDeviceId.empty())
        pairs.emplace_back(L"MicDeviceId", m_micDeviceId);
    return pairs;
}

// After a failure the given pairs are replaced by the members' values. Callers must therefore
// assign the member before calling, as the setters do.
void UIConfigure::store(Pairs pairs, Tell tell)
{
    // A value that missed the file earlier is still only in memory: the
    // first write that reaches the file takes all of them.
    if (m_unsaved)
        pairs = valuesInUse();
    // A line break the file cannot hold (a folder may have one): such a
    // value stays in use for this run only, and keeps no other from the file.
    for (auto pair = pairs.begin(); pair != pairs.end();) {
        if (pair->second.find_first_of(L"\r\n") == std::wstring::npos) {
            ++pair;
            continue;
        }
        logWarning("UIConfigure::store %s holds a line break, which config.ini cannot hold: it is not saved",
                   kxplat::wideToUtf8(pair->first).c_str());
        // erase returns the element after the removed one, so the iterator moves on by itself only
        // for pairs that stay.
        pair = pairs.erase(pair);
    }
    if (pairs.empty())
        return;
    std::string whyNot;
    const bool written = pubfunc::setUIConfigureStrings(kSection, pairs, &whyNot);
    const std::string file = kxplat::wideToUtf8(pubfunc::getUIConfigureFileName());
    if (written) {
        // Logged only when an earlier write had failed; an ordinary save is silent.
        if (m_unsaved)
            logInfo("UIConfigure::store every setting in use is in %s again", file.c_str());
        m_unsaved = false;
        m_toldUnsaved = false;
        return;
    }
    m_unsaved = true;
    logError("UIConfigure::store %s not saved in %s: %s; kept in use until a save reaches the file",
             keysOf(pairs).c_str(), file.c_str(), whyNot.c_str());
    // The user is told once per run of failures, until a write succeeds. A failure while loading
    // is not signalled and does not count as told, so the first failed change by the user still
    // is.
    if (tell != Tell::User || m_toldUnsaved || !m_dataCenter)
        return;
    // Set before the signal, so a receiver that changes a setting and fails again does not set off
    // a second notice.
    m_toldUnsaved = true;
    m_dataCenter->sigSettingsNotSaved.emit();
}

void UIConfigure::setNoiseThreshold(int value)
{
    if (value == m_noiseThreshold)
        return;
    m_noiseThreshold = value;
    // Written before it is announced, and announced even if the write failed, since the new value
    // is in use either way.
    store({{L"NoiseThreshold", number(value)}}, Tell::User);
    if (m_dataCenter)
        m_dataCenter->sigNoiseThresholdChanged.emit(value);
}

void UIConfigure::setCameraDevice(const std::wstring& name)
{
    // An unchanged name costs no rewrite of the file. An empty name is accepted here, unlike an
    // empty device id.
    if (name == m_cameraDevice)
        return;
    m_cameraDevice = name;
    store({{L"cameraDevice", name}}, Tell::User);
}

void UIConfigure::setCameraDisplaySize(int width, int height)
{
    // Held in memory only: the size is neither written to the file nor announced.
    m_cameraDisplayWidth = width;
    m_cameraDisplayHeight = height;
}

void UIConfigure::setSystemDeviceId(const std::wstring& id)
{
    // setConfig passes ids on unchecked and relies on this test: an empty one leaves the present
    // device in place.
    if (id.empty() || id == m_systemDeviceId)
        return;
    m_systemDeviceId = id;
    store({{L"SystemDeviceId", id}}, Tell::User);
}

void UIConfigure::setMicDeviceId(const std::wstring& id)
{
    if (id.empty() || id == m_micDeviceId)
        return;
    // No signal tells of a new device. SoundgrabHelper asks for the id when it prepares a capture
    // or a live starts, so a change during a live counts from the next one.
    m_micDeviceId = id;
    store({{L"MicDeviceId", id}}, Tell::User);
}
