// The desktop engine manager's log lines, word for word as the log's
// readers know them (their tools look for these texts): each path that
// writes one is run, and the line must be in the log, its values in place
// of the conversions; the product library must hold the text as it stands,
// conversions included, so that a line that only looks the same on this
// run (a 64-bit conversion for a 32-bit one) is caught too.

#include "denginemgr.h"
#include "engineprobe.h"
#include "logtail.h"
#include "screengrab.h"
#include "tempdir.h"
#include "testpaths.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <regex>
#include <string>

// The desktop-live layouts and pictures taken away and given back (at file
// scope: the resource functions are global).
static void forgetDesktopLiveLayouts()
{
    Q_CLEANUP_RESOURCE(desktoplive);
}

static void restoreDesktopLiveLayouts()
{
    Q_INIT_RESOURCE(desktoplive);
}

namespace {

// A log text as a pattern for the line written from it: the values of its
// printf conversions as the log shows them, the rest as it stands.
std::regex linePattern(const std::string& text)
{
    std::string pattern;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 1 < text.size()) {
            const char conversion = text[++i];
            pattern += conversion == 'd' ? "-?[0-9]+" : conversion == 'x' ? "[0-9a-f]+" : ".*";
            continue;
        }
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return std::regex(pattern);
}

void startLive(Screengrab& engine)
{
    engine.startCapture(desktopStartInfo());
}

// One row per log line of the desktop engine manager, with the path that
// writes it.
const struct {
    const char* text;
    void (*run)(Screengrab& engine);
} kManagerLogTexts[] = {
    {"DEngineMgr::_showStartLiveSettingWindow createModeSelectionDlg() fail.",
     [](Screengrab& engine) {
         // The settings window's layout cannot be read.
         forgetDesktopLiveLayouts();
         startLive(engine);
         restoreDesktopLiveLayouts();
     }},
    {"DEngineMgr::prepareStartDesktopLive 0x%x is not window.",
     [](Screengrab& engine) {
         startLive(engine);
         // No X display here: no window is a window.
         engine.manager()->prepareStartDesktopLive(DEngineMgr::WindowMode, 0x5a5a5a);
     }},
    {"DEngineMgr::stopDesktopLive bNotifyServer = %d",
     [](Screengrab& engine) {
         startLive(engine);
         engine.stopCapture();
     }},
    {"DEngineMgr::_stopLive",
     [](Screengrab& engine) {
         startLive(engine);
         engine.manager()->onConfirmStop_OkBtn();
         QCoreApplication::sendPostedEvents();
     }},
    {"DEngineMgr::~DEngineMgr end.", [](Screengrab& engine) { startLive(engine); }},
};

TEST(ManagerLogTexts, EachPathWritesItsTextAsItStands)
{
    const std::string library = testsupport::readFile(testsupport::productBinDir() + "/libscreengrab.so");
    ASSERT_FALSE(library.empty()) << "no product library in " << testsupport::productBinDir();
    for (const auto& row : kManagerLogTexts) {
        Screengrab* engine = Screengrab::sharedInstance();
        ASSERT_NE(engine, nullptr);
        LogTail log;
        row.run(*engine);
        // Released: the manager's end is written too.
        engine->release();
        const std::string written = log.text();
        EXPECT_TRUE(std::regex_search(written, linePattern(row.text)))
            << "not written: \"" << row.text << "\"\nthe log:\n" << written;
        EXPECT_NE(library.find(std::string(row.text) + '\0'), std::string::npos)
            << "the library does not hold \"" << row.text << "\"";
    }
}

} // namespace
