// A change of the broadcast settings that misses the disk, against a real
// config.ini 20 bytes under its bound, on a full disk and in a read-only
// folder: the values stay in use, the user is told once, the log names the
// file and the reason, and the next save that reaches the disk takes every
// value chosen meanwhile, so that a new start finds them all.

#include "applivedatacenter.h"
#include "savefault.h"
#include "uiconfigure.h"

#include "paths.h"
#include "pubfunc.h"
#include "rigskip.h"
#include "tempdir.h"
#include "unicode.h"
#include "userfolders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using castkittest::SaveFault;
using castkittest::ScopedSaveFault;
using testsupport::ScopedEnv;
using testsupport::TempDir;

class Tells : public sigslot::has_slots {
public:
    void onNotSaved() { ++notSaved; }
    int notSaved = 0;
};

// The facade's log lines of the store, in order.
std::string storeLines(const std::string& log)
{
    std::string lines;
    for (size_t at = log.find("UIConfigure::store"); at != std::string::npos;
         at = log.find("UIConfigure::store", at + 1))
        lines += log.substr(at, log.find('\n', at) - at) + "\n";
    return lines;
}

class UIConfigureSaveFailureTest : public testing::TestWithParam<SaveFault> {
protected:
    UIConfigureSaveFailureTest()
        // Opened when the library loaded, in the data folder the test began with.
        : m_log(kxplat::joinPath(kxplat::dataFolder(), "log/" + kxplat::executableBaseName() + "-castkit.log")),
          m_data("XDG_DATA_HOME", m_dir.file("data")),
          m_home("HOME", m_dir.path())
    {
        m_center.sigSettingsNotSaved.connect(&m_tells, &Tells::onNotSaved);
    }

    std::string configureFolder() const { return m_dir.file("data/kx/zolive/configure"); }
    std::string newStoreLines() const { return storeLines(testsupport::readFile(m_log).substr(m_logStart)); }

    const std::string m_log;
    size_t m_logStart = testsupport::readFile(m_log).size();
    TempDir m_dir;
    ScopedEnv m_data;
    ScopedEnv m_home;
    AppLiveDataCenter m_center;
    Tells m_tells;
};

TEST_P(UIConfigureSaveFailureTest, AChangeThatMissesTheDiskIsToldOnceKeptAndSavedWithTheNextOne)
{
    ScopedSaveFault fault(GetParam(), configureFolder());
    if (!fault.isReady())
        VELVANE_RIG_UNAVAILABLE(fault.lastError());
    const std::wstring folder =
        kxplat::utf8ToWide(m_dir.file("the folder chosen for the recordings of every live from this day on"));
    const std::string file = kxplat::wideToUtf8(pubfunc::getUIConfigureFileName());
    {
        UIConfigure settings(&m_center);
        KxVelvane::LiveSettings live;
        settings.getConfig(live);
        // A file as a user's holds: every key of a save.
        live.videoBitrate = 1500;
        settings.setConfig(live);
        ASSERT_EQ(m_tells.notSaved, 0);
        ASSERT_TRUE(fault.inflict()) << fault.lastError();

        // A new folder and 1080p, as measured; then more while there is no room.
        live.recordSaveFolder = folder;
        live.videoRatio = 3;
        settings.setConfig(live);
        EXPECT_EQ(m_tells.notSaved, 1);
        live.noiseThreshold = 40;
        live.micDeviceId = L"Disable";
        settings.setConfig(live);
        settings.setCameraDevice(L"USB Camera");
        EXPECT_EQ(m_tells.notSaved, 1) << "told once while the disk has no room";
        EXPECT_EQ(settings.getRecordSaveFolder(), folder);
        EXPECT_EQ(settings.getVideoSize().width, 1920);
        EXPECT_EQ(settings.getNoiseThreshold(), 40);
        EXPECT_EQ(settings.getMicDeviceId(), L"Disable");
        EXPECT_EQ(settings.getCameraDevice(), L"USB Camera");
        const std::string lines = newStoreLines();
        EXPECT_NE(lines.find("not saved in " + file + ": "), std::string::npos) << lines;
        EXPECT_NE(lines.find(castkittest::saveFaultReason(GetParam())), std::string::npos) << lines;

        ASSERT_TRUE(fault.makeRoom()) << fault.lastError();
        live.videoBitrate = 1800;
        settings.setConfig(live);
        EXPECT_EQ(m_tells.notSaved, 1);
        EXPECT_NE(newStoreLines().find("every setting in use is in " + file + " again"), std::string::npos);
    }

    UIConfigure restarted(&m_center);
    KxVelvane::LiveSettings live;
    restarted.getConfig(live);
    EXPECT_EQ(live.videoBitrate, 1800);
    EXPECT_EQ(live.videoRatio, 3);
    EXPECT_EQ(live.recordSaveFolder, folder);
    EXPECT_EQ(live.noiseThreshold, 40);
    EXPECT_EQ(live.micDeviceId, L"Disable");
    EXPECT_EQ(live.systemDeviceId, L"Default");
    EXPECT_EQ(restarted.getCameraDevice(), L"USB Camera");

    // Once a save reached the disk, the next one that misses it is told again.
    ASSERT_TRUE(fault.inflict()) << fault.lastError();
    live.recordSaveFolder = folder + L"/and one more folder below that one";
    restarted.setConfig(live);
    EXPECT_EQ(m_tells.notSaved, 2);
}

INSTANTIATE_TEST_SUITE_P(Faults, UIConfigureSaveFailureTest,
                         testing::Values(SaveFault::FileAtItsBound, SaveFault::FullDisk, SaveFault::ReadOnlyFolder),
                         [](const testing::TestParamInfo<SaveFault>& param) {
                             return std::string(castkittest::saveFaultName(param.param));
                         });

} // namespace
