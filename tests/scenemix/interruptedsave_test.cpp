// A save interrupted at every step of the file replacement (the process
// killed there) leaves a scene file that the next start loads: the old
// scene until the rename, the new one after it.
#include "childprocess.h"
#include "pubfunc.h"
#include "tempdir.h"
#include "testpaths.h"
#include "unicode.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

using namespace std::chrono_literals;

// One layer of type 4, which the load helper reports as "layers=4"; the saved scene reports
// "layers=4,1", so the output tells which of the two survived.
const char* const kOldScene =
    "<config><layers><layer0><type>4</type><alpha>100</alpha><pos>0,0</pos><size>746,420</size>"
    "<combine>1</combine></layer0><layersnum>1</layersnum></layers></config>";

std::string helper()
{
    return testsupport::testBinDir() + "/scenemix_save_helper";
}

std::string runLoad(const testsupport::TempDir& output)
{
    testsupport::ChildProcess load({helper(), "load"}, output.path());
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
    // yields a string.
    EXPECT_TRUE(load.wait(30s));
    EXPECT_TRUE(load.exited() && load.exitCode() == 0) << load.standardError();
    return load.standardOutput();
}

TEST(InterruptedSave, EveryStepLeavesALoadableScene)
{
    // The helper is passed no path, so it has to resolve this same file by itself.
    const std::string scene = kxplat::wideToUtf8(pubfunc::getPreviewSettingFileName());
    struct Case {
        const char* step;
        const char* loaded;
    };
    const Case cases[] = {
        {"new-written", "layers=4\n"},
        {"old-kept", "layers=4\n"},
        {"replaced", "layers=4,1\n"},
        {"none", "layers=4,1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Written anew for each case, since "replaced" leaves the new scene behind and "none"
        // would otherwise start from it.
        testsupport::writeFile(scene, kOldScene);
        testsupport::TempDir output;
        testsupport::ChildProcess save({helper(), "save", c.step}, output.path());
        ASSERT_TRUE(save.wait(30s));
        // Only "none" runs to a normal exit; elsewhere SIGKILL proves that the named step was
        // reached.
        if (std::string(c.step) == "none")
            EXPECT_TRUE(save.exited() && save.exitCode() == 0) << save.standardError();
        else
            EXPECT_TRUE(save.signaled() && save.termSignal() == SIGKILL) << save.standardError();
        EXPECT_EQ(runLoad(output), c.loaded);
        // A killed save can leave these behind; where they don't exist, the failed removal is
        // ignored.
        std::remove((scene + ".new").c_str());
        std::remove((scene + ".old").c_str());
    }
}

} // namespace
