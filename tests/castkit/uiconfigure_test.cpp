// The broadcast settings store against a real config.ini in a fresh data
// folder per test.

#include "applivedatacenter.h"
#include "uiconfigure.h"

#include "inifile.h"
#include "pubfunc.h"
#include "tempdir.h"
#include "unicode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

// Keeps the signals as short strings in arrival order, so one vector comparison checks which
// signals fired, how often and in what sequence.
class Announcements : public sigslot::has_slots {
public:
    void onSettings() { events.push_back("settings"); }
    void onFolder() { events.push_back("folder"); }
    // The value becomes part of the text, so a threshold of 30 is recorded as "noise 30" and a
    // wrong value fails the same comparison as a missing signal.
    void onNoise(int value) { events.push_back("noise " + std::to_string(value)); }
    std::vector<std::string> events;
};

class UIConfigureTest : public testing::Test {
protected:
    UIConfigureTest() : m_data("XDG_DATA_HOME", m_dir.file("data")), m_home("HOME", m_dir.path())
    {
        // The slots are connected before a test builds its UIConfigure, so a signal raised during
        // construction would be recorded too. The fresh-folder test relies on this when it expects
        // no events.
        m_center.sigSettingsChanged.connect(&m_seen, &Announcements::onSettings);
        m_center.sigRecordFolderChanged.connect(&m_seen, &Announcements::onFolder);
        m_center.sigNoiseThresholdChanged.connect(&m_seen, &Announcements::onNoise);
    }

    std::string configFile() const { return testsupport::readFile(m_dir.file("data/kx/zolive/configure/config.ini")); }
    // Reads the key through pubfunc and not through a UIConfigure getter, so it shows what is
    // stored and not a default held in memory. The fallback "<missing>" tells an absent key from a
    // stored one.
    static std::wstring value(const wchar_t* key)
    {
        return pubfunc::getUIConfigureString(L"Setting Options", key, L"<missing>");
    }

    // Declaration order matters here. m_dir comes first because both environment overrides take
    // their paths from it, and reverse destruction ends the overrides before the folder object
    // goes. m_seen comes after m_center, so its has_slots base disconnects while the signals still
    // exist.
    TempDir m_dir;
    ScopedEnv m_data;
    ScopedEnv m_home;
    AppLiveDataCenter m_center;
    Announcements m_seen;
};

// Defaults are answered by the getters without being stored: the bitrate reads as 1000 while its
// key is still absent. Only the two device ids are written at construction.
TEST_F(UIConfigureTest, FreshFolderWritesOnlyTheDeviceIds)
{
    UIConfigure settings(&m_center);
    EXPECT_EQ(value(L"SystemDeviceId"), L"Default");
    EXPECT_EQ(value(L"MicDeviceId"), L"Default");
    for (const wchar_t* key : {L"videoBitrate", L"videoFps", L"videoRatio", L"NoiseThreshold", L"cameraDevice",
                               L"recordSaveFolder"})
        EXPECT_EQ(value(key), L"<missing>") << kxplat::wideToUtf8(key);
    EXPECT_EQ(settings.getVideoBitrate(), 1000);
    EXPECT_EQ(settings.getVideoFps(), 25);
    EXPECT_EQ(settings.getVideoSize().width, 1280);
    EXPECT_EQ(settings.getVideoSize().height, 720);
    EXPECT_EQ(settings.getNoiseThreshold(), 26);
    EXPECT_EQ(settings.getRecordSaveFolder(), pubfunc::getKxDefaultRecordSaveFolder());
    EXPECT_TRUE(m_seen.events.empty());
}

TEST_F(UIConfigureTest, ChangesAreWrittenAndAnnouncedOnce)
{
    UIConfigure settings(&m_center);
    KxVelvane::LiveSettings live;
    // setConfig takes the whole structure, so it is filled from the current values first. Changing
    // one field afterwards leaves the others as they were.
    settings.getConfig(live);
    live.videoBitrate = 2000;
    settings.setConfig(live);
    EXPECT_EQ(value(L"videoBitrate"), L"2000");
    // Frame rate and ratio were not changed, yet they are stored now: a save writes them along
    // with the changed bitrate, which turns the defaults into stored values.
    EXPECT_EQ(value(L"videoFps"), L"25");
    EXPECT_EQ(value(L"videoRatio"), L"2");
    EXPECT_EQ(value(L"recordSaveFolder"), settings.getRecordSaveFolder());
    // The first save also carries the folder read at start.
    EXPECT_EQ(m_seen.events, (std::vector<std::string>{"settings", "folder"}));

    // Nothing changed: nothing is reconfigured.
    m_seen.events.clear();
    settings.setConfig(live);
    EXPECT_TRUE(m_seen.events.empty());

    // The folder has not changed since the previous save, so this time only "settings" is
    // expected.
    live.videoFps = 30;
    settings.setConfig(live);
    EXPECT_EQ(value(L"videoFps"), L"30");
    EXPECT_EQ(m_seen.events, std::vector<std::string>{"settings"});
}

// An empty folder or device id means "keep what is there", not "clear it". The test empties three
// strings and expects the earlier values back from the getters.
TEST_F(UIConfigureTest, EmptyFolderAndDeviceIdsKeepTheStoredValues)
{
    UIConfigure settings(&m_center);
    KxVelvane::LiveSettings live;
    settings.getConfig(live);
    const std::wstring folder = live.recordSaveFolder;
    live.recordSaveFolder.clear();
    live.systemDeviceId.clear();
    live.micDeviceId.clear();
    settings.setConfig(live);
    EXPECT_EQ(settings.getRecordSaveFolder(), folder);
    EXPECT_EQ(settings.getSystemDeviceId(), L"Default");
    EXPECT_EQ(settings.getMicDeviceId(), L"Default");

    // "Disable" is a non-empty string, so it replaces the stored id. Switching the microphone off
    // needs this word, since an empty id would leave "Default" in place.
    live.micDeviceId = L"Disable";
    settings.setConfig(live);
    EXPECT_EQ(value(L"MicDeviceId"), L"Disable");
}

TEST_F(UIConfigureTest, NoiseThresholdIsWrittenAndAnnouncedBeforeTheSave)
{
    UIConfigure settings(&m_center);
    KxVelvane::LiveSettings live;
    settings.getConfig(live);
    live.noiseThreshold = 30;
    // A ratio change in the same call brings the other two signals as well, so the recorded order
    // shows that the threshold is announced first. Ratio 3 gives 1920 by 1080.
    live.videoRatio = 3;
    settings.setConfig(live);
    EXPECT_EQ(value(L"NoiseThreshold"), L"30");
    EXPECT_EQ(m_seen.events, (std::vector<std::string>{"noise 30", "settings", "folder"}));
    EXPECT_EQ(settings.getVideoSize().width, 1920);
    EXPECT_EQ(settings.getVideoSize().height, 1080);
}

TEST_F(UIConfigureTest, ValuesRoundTripThroughTheFile)
{
    {
        // The inner scope destroys this object before the next one is built, so the values checked
        // below have to come from the file.
        UIConfigure settings(&m_center);
        KxVelvane::LiveSettings live;
        settings.getConfig(live);
        // The values are assigned by position: bitrate, frame rate, ratio, folder, system device,
        // microphone, threshold. Reordering the fields of LiveSettings would need the same change
        // here.
        live = {2500, 30, 0, m_dir.file("videos").empty() ? L"" : kxplat::utf8ToWide(m_dir.file("videos")),
                L"alsa_output.pci.monitor", L"Disable", 40};
        settings.setConfig(live);
        // The camera is not among the LiveSettings fields. It has its own setter and getter, so
        // setConfig does not carry it.
        settings.setCameraDevice(L"USB Camera");
    }
    UIConfigure reread(&m_center);
    KxVelvane::LiveSettings live;
    reread.getConfig(live);
    EXPECT_EQ(live.videoBitrate, 2500);
    EXPECT_EQ(live.videoFps, 30);
    EXPECT_EQ(live.videoRatio, 0);
    EXPECT_EQ(live.recordSaveFolder, kxplat::utf8ToWide(m_dir.file("videos")));
    EXPECT_EQ(live.systemDeviceId, L"alsa_output.pci.monitor");
    EXPECT_EQ(live.micDeviceId, L"Disable");
    EXPECT_EQ(live.noiseThreshold, 40);
    EXPECT_EQ(reread.getCameraDevice(), L"USB Camera");
    EXPECT_EQ(reread.getVideoSize().width, 640);
}

// A config.ini at the files' bound, as a user's may be: each start adds the
// device ids it lacks, and those writes would take it past the bound. They
// are refused, so the file is never set aside and the user's folder stays.
TEST_F(UIConfigureTest, AConfigFileAtItsBoundKeepsTheUsersFolderOverStarts)
{
    const std::string path = m_dir.file("data/kx/zolive/configure/config.ini");
    const std::string folder = m_dir.file("my videos");
    std::string full = "[Setting Options]\nrecordSaveFolder=" + folder + "\n";
    // The padding is one comment line, which adds no key. Subtracting the current size and one
    // more byte for the final line break makes the file exactly kMaxFileBytes long.
    full += std::string(kxplat::IniFile::kMaxFileBytes - full.size() - 1, ';') + "\n";
    std::filesystem::create_directories(m_dir.file("data/kx/zolive/configure"));
    testsupport::writeFile(path, full);
    // The second round starts from whatever the first left on disk, so a file damaged or set aside
    // by the first start would show up as a lost folder in the second.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        UIConfigure settings(&m_center);
        EXPECT_EQ(settings.getRecordSaveFolder(), kxplat::utf8ToWide(folder));
        EXPECT_EQ(settings.getSystemDeviceId(), L"Default");
        EXPECT_EQ(settings.getMicDeviceId(), L"Default");
    }
    EXPECT_EQ(configFile(), full);
    EXPECT_FALSE(std::filesystem::exists(path + ".broken"));
}

// A folder name may hold a line break, which the file cannot: that one
// value stays in use for the run, and keeps no other value from the file.
TEST_F(UIConfigureTest, AFolderWithALineBreakKeepsNoOtherValueFromTheFile)
{
    const std::wstring folder = kxplat::utf8ToWide(m_dir.file("two\nlines"));
    {
        UIConfigure settings(&m_center);
        KxVelvane::LiveSettings live;
        settings.getConfig(live);
        live.recordSaveFolder = folder;
        live.videoBitrate = 1800;
        // The folder cannot be stored, but the bitrate from the same call must be. The next call
        // saves again while that folder is still in use, to show that later values reach the file
        // too.
        settings.setConfig(live);
        live.noiseThreshold = 40;
        settings.setConfig(live);
        EXPECT_EQ(settings.getRecordSaveFolder(), folder);
    }
    EXPECT_EQ(configFile().find("two"), std::string::npos);
    UIConfigure reread(&m_center);
    EXPECT_EQ(reread.getVideoBitrate(), 1800);
    EXPECT_EQ(reread.getNoiseThreshold(), 40);
    EXPECT_EQ(reread.getRecordSaveFolder(), pubfunc::getKxDefaultRecordSaveFolder());
}

// Ratios 0 and 3 are accepted elsewhere in these tests, so -1 and 4 are the nearest values outside
// the range on either side. Each is stored before the object is built.
TEST_F(UIConfigureTest, HandEditedRatioOutOfRangeFallsBackTo720p)
{
    for (const wchar_t* ratio : {L"7", L"-1", L"4"}) {
        pubfunc::setUIConfigureString(L"Setting Options", L"videoRatio", ratio);
        UIConfigure settings(&m_center);
        EXPECT_EQ(settings.getVideoSize().width, 1280) << kxplat::wideToUtf8(ratio);
        EXPECT_EQ(settings.getVideoSize().height, 720);
    }
}

TEST_F(UIConfigureTest, HandEditedRateAndBitrateOutOfRangeFallBackToTheDefaults)
{
    struct Case {
        const wchar_t* fps;
        const wchar_t* bitrate;
        int expectedFps;
        int expectedBitrate;
    };
    // The rows mark the edges: 1 and 60 frames are kept while 0 and 61 give 25, and bitrates 100
    // and 20000 are kept while 99 gives 1000.
    const Case cases[] = {
        {L"0", L"0", 25, 1000},          {L"-30", L"-1", 25, 1000},       {L"1000", L"900000", 25, 1000},
        {L"abc", L"2x", 25, 1000},       {L"60", L"20000", 60, 20000},    {L"1", L"100", 1, 100},
        {L"61", L"99", 25, 1000},        {L"30", L"2500", 30, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kxplat::wideToUtf8(c.fps) + " " + kxplat::wideToUtf8(c.bitrate));
        pubfunc::setUIConfigureString(L"Setting Options", L"videoFps", c.fps);
        pubfunc::setUIConfigureString(L"Setting Options", L"videoBitrate", c.bitrate);
        UIConfigure settings(&m_center);
        EXPECT_EQ(settings.getVideoFps(), c.expectedFps);
        EXPECT_EQ(settings.getVideoBitrate(), c.expectedBitrate);
        // A value from the application is held to the same range.
        KxVelvane::LiveSettings live;
        settings.getConfig(live);
        live.videoFps = 0;
        live.videoBitrate = -5;
        // An out-of-range value leads to the default, not to the value in use before: after the
        // last row, 30 and 2500 become 25 and 1000.
        settings.setConfig(live);
        EXPECT_EQ(settings.getVideoFps(), 25);
        EXPECT_EQ(settings.getVideoBitrate(), 1000);
    }
}

} // namespace
