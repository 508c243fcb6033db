// The built library as the broadcast facade loads it: one export, its log.

#include "iavcpress.h"
#include "framerecorder.h"
#include "logger.h"
#include "tempdir.h"
#include "testpattern.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

TEST(AvcpressLibrary, FactoryMakesWorkingEnginesAndTheLibraryLogs)
{
    const std::string path = testsupport::productBinDir() + "/libavcpress.so";
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto create = reinterpret_cast<CreateAvcpressFunc>(::dlsym(library, "createAvcpress"));
    ASSERT_NE(create, nullptr);

    KxVelvane::IAvcpress* first = create();
    KxVelvane::IAvcpress* second = create();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);  // a new engine per call
    second->release();
    {
        avtest::FrameRecorder recorder(*first);
        ASSERT_TRUE(first->init({640, 360, 30, 1500, false}));
        avtest::TestPattern pattern(640, 360);
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(first->encodeFrame(pattern.render(i), 640 * 4, {640, 360}, 33ul * i));
        EXPECT_GT(recorder.count(), 0u);
        first->uninit();
    }
    first->release();
    ::dlclose(library);

    const std::string log = testsupport::readFile(moduleLogPath(ModuleLog::Castkit));
    EXPECT_NE(log.find("libavcpress.so DLL_PROCESS_ATTACH  start..."), std::string::npos);
    EXPECT_NE(log.find("AvcpressModule::openEncoder width=640 height=360 fps=30 bitrateKbps=1500"),
              std::string::npos);
}

TEST(AvcpressLibrary, WritesADetachLineAtExit)
{
    // GNU unique symbols keep the library loaded until the process ends, so
    // the line comes at exit: checked in a child process.
    const std::string path = testsupport::productBinDir() + "/libavcpress.so";
    EXPECT_EXIT(
        {
            void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            std::exit(library ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string log = testsupport::readFile(moduleLogPath(ModuleLog::Castkit));
    EXPECT_NE(log.find("libavcpress.so DLL_PROCESS_DETACH"), std::string::npos);
}
