// The engine library loaded, released and unloaded, then loaded again in
// the same process, as the broadcast facade does when it is released and
// made again: each load registers its own window classes with the toolkit,
// builds its windows, and takes its classes back when it is unloaded. This
// program links no copy of the engine, so every class it sees is a loaded
// library's.

#include "iscreengrab.h"
#include "installcopy.h"
#include "loadedwindows.h"
#include "logtail.h"
#include "paths.h"
#include "testpaths.h"
#include "typeelement.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

using desktoplivetest::loadedWindowOf;
using desktoplivetest::Showing;

KxVelvane::DesktopStartInfo startInfo()
{
    KxVelvane::DesktopStartInfo info;
    info.userId = 7;
    info.games = {{0, L"others"}};
    return info;
}

TEST(EngineReload, EachLoadBuildsItsWindowsAndItsClassesGoWithIt)
{
    const std::string libraryName = kxplat::libraryFileName("screengrab");
    const std::string product = kxplat::joinPath(testsupport::productBinDir(), libraryName);
    // A second copy of the file, as a second install folder holds, with the
    // windows library it needs beside it.
    testsupport::InstallCopy elsewhere;
    ASSERT_TRUE(elsewhere.addProductFile(libraryName));
    ASSERT_TRUE(elsewhere.addProductFile(kxplat::libraryFileName("toolbeltwindows")));
    const struct {
        const char* what;
        std::string path;
    } loads[] = {
        {"first load", product},
        {"the same file again", product},
        {"a copy of it", elsewhere.file(libraryName)},
    };
    for (const auto& load : loads) {
        LogTail log;
        void* library = ::dlopen(load.path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << load.what << ": " << ::dlerror();
        const auto create = reinterpret_cast<CreateScreengrabFunc>(::dlsym(library, "createScreengrab"));
        ASSERT_NE(create, nullptr) << load.what;
        KxVelvane::IScreengrab* engine = create();
        ASSERT_NE(engine, nullptr) << load.what;

        // The settings window shows; the overlay windows are made, hidden.
        engine->startCapture(startInfo());
        EXPECT_NE(loadedWindowOf("StartLiveSettingsWindow", Showing::Shown), nullptr) << load.what;
        EXPECT_NE(loadedWindowOf("StatusTipWindow", Showing::Any), nullptr) << load.what;
        EXPECT_NE(loadedWindowOf("RecordingStatusWindow", Showing::Any), nullptr) << load.what;
        EXPECT_EQ(log.count("cannot build"), 0) << load.what << "\n" << log.text();

        engine->release();
        EXPECT_EQ(loadedWindowOf("StartLiveSettingsWindow", Showing::Any), nullptr) << load.what;
        ASSERT_EQ(::dlclose(library), 0) << load.what;
        void* still = ::dlopen(load.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(still, nullptr) << load.what << ": still loaded";
        if (still)
            ::dlclose(still);
        for (const wchar_t* name : {L"StartLiveSettingsWindow", L"StatusTipWindow", L"DesktopVelvaneBarWindow"})
            EXPECT_EQ(windowCreatorMap().count(name), 0u) << load.what << ": a class stayed behind";
    }
}

} // namespace
