// Runs the session tests inside a QCoreApplication, as the session layer
// needs no GUI, with the application's log open so that tests can read it.
#include "logger.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    initModuleLog(ModuleLog::Application);
    return RUN_ALL_TESTS();
}
