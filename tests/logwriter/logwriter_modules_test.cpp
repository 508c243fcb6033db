// Two libraries with the writer compiled in, linked into this program that
// has its own copy too: each keeps its own singleton and file, whatever the
// dynamic linker's symbol order.
#include "logger.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

extern "C" void logProbeWrite_a(const char* text);
extern "C" void logProbeWrite_b(const char* text);
extern "C" bool logProbeInit_a(const char* path);

TEST(LogWriterModules, EachLibraryKeepsItsOwnFile)
{
    const std::string log = std::string(std::getenv("XDG_DATA_HOME")) + "/kx/zolive/log/";
    const std::string appLog = log + "logwriter_modules_test.log";
    const std::string castkitLog = log + "logwriter_modules_test-castkit.log";

    // The libraries opened their files when they were attached; this
    // program's writer is still closed.
    EXPECT_FALSE(Logger::instance().isOpen());
    ASSERT_TRUE(initModuleLog(ModuleLog::Application));
    EXPECT_FALSE(logProbeInit_a(castkitLog.c_str()));

    logProbeWrite_a("line of a");
    logProbeWrite_b("line of b");
    logInfo("line of the program");

    const std::string app = testsupport::readFile(appLog);
    const std::string castkit = testsupport::readFile(castkitLog);
    EXPECT_NE(app.find(":info   exeName=logwriter_modules_test.exe  liblogprobe_a.so DLL_PROCESS_ATTACH  start...\r\n"),
              std::string::npos);
    EXPECT_NE(app.find(":info line of a\r\n"), std::string::npos);
    EXPECT_NE(app.find(":info line of the program\r\n"), std::string::npos);
    EXPECT_EQ(app.find("line of b"), std::string::npos);

    EXPECT_NE(castkit.find(":info   exeName=logwriter_modules_test.exe  liblogprobe_b.so DLL_PROCESS_ATTACH  start...\r\n"),
              std::string::npos);
    EXPECT_NE(castkit.find(":info line of b\r\n"), std::string::npos);
    EXPECT_EQ(castkit.find("line of a"), std::string::npos);
    EXPECT_EQ(castkit.find("line of the program"), std::string::npos);
}
