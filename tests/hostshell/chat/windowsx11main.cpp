// The chat and companion windows on a real display: a private Xvfb without
// a window manager, set up before the application objects of the tests
// connect to it. Started with --print-clipboard, the program is instead
// another application on that display that prints the clipboard's text.
#include "logger.h"
#include "xvfbserver.h"

#include <QApplication>
#include <QClipboard>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int printClipboard(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The owner answers through the X server: give the event loop a turn.
    QTimer::singleShot(200, [] {
        std::fputs(QApplication::clipboard()->text().toUtf8().constData(), stdout);
        QApplication::exit(0);
    });
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--print-clipboard") == 0)
        return printClipboard(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::XvfbServer xvfb("1280x900x24");
    if (!xvfb.isRunning()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    initModuleLog(ModuleLog::Application);
    return RUN_ALL_TESTS();
}
