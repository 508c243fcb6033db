// The shell tests make their own application object for each run, as
// mainEntry does; the application's log is open so that they can read it.
#include "logger.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    initModuleLog(ModuleLog::Application);
    return RUN_ALL_TESTS();
}
