// liblensgrab.so as the broadcast facade loads it: by file, through its one
// factory, on a machine without cameras.
#include "cdllhelper.h"
#include "ilensgrab.h"
#include "rigskip.h"
#include "tempdir.h"
#include "testpaths.h"
#include "unicode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <glob.h>

namespace {

bool machineHasVideoNodes()
{
    glob_t found{};
    // glob returns non-zero when nothing matches, so a machine without such nodes gives false. The
    // structure starts zeroed because globfree runs in both cases.
    const bool any = ::glob("/dev/video*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    ::globfree(&found);
    return any;
}

TEST(LensgrabPlugin, FactoryMakesAnEngineEachCallAndNoCameraStartsNothing)
{
    CDLLHelper library;
    ASSERT_TRUE(library.LoadDllEx(kxplat::utf8ToWide(testsupport::productBinDir() + "/liblensgrab.so"), 8));
    // Looked up by its plain exported name, so the name and the signature must stay as the header
    // declares them.
    const auto create = reinterpret_cast<CreateLensgrabFunc>(library.GetProcAddress("createLensgrab"));
    ASSERT_NE(create, nullptr);

    KxVelvane::ILensgrab* first = create();
    KxVelvane::ILensgrab* second = create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two calls give two separate engines, and each needs its own release().
    EXPECT_NE(first, second);

    // Asked only now, so the factory checks above run on machines with cameras too. Both engines
    // are released before the case is skipped.
    if (machineHasVideoNodes()) {
        first->release();
        second->release();
        VELVANE_RIG_UNAVAILABLE("this machine has video devices: the case needs one without any");
    }
    std::vector<std::wstring> names;
    EXPECT_TRUE(first->getVideoDevices(names));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(first->startCapture(L"", 1280, 720, 1280, 720, 25, false));
    // None of these calls has a running capture behind it; each must simply return.
    first->grabFrame();
    first->setFps(30);
    first->pauseCapture();
    first->showPropertyPage();
    first->stopCapture();
    first->release();
    second->release();

    const std::string log = testsupport::readFile(std::string(std::getenv("XDG_DATA_HOME")) +
                                                  "/kx/zolive/log/lensgrab_plugin_test-castkit.log");
    // The searched lines include their CR LF ending, so the line break is checked too.
    EXPECT_NE(log.find(":info   exeName=lensgrab_plugin_test.exe  liblensgrab.so DLL_PROCESS_ATTACH  start...\r\n"),
              std::string::npos);
    EXPECT_NE(log.find(":error CCameraCapture::startCapture getVideoDevice returns a empty list! No video device "
                       "connected??\r\n"),
              std::string::npos);
}

} // namespace
