#pragma once
// One installation and one user for the program's tests: a copy of
// velvaneapp and libupdate.so with the application library (a fake one, or
// the real one with the libraries it links), and a home with its own data
// and temporary folders.

#include "childprocess.h"
#include "installcopy.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace velvaneapptest {

// True when the log holds these texts in this order.
inline bool logHasInOrder(const std::string& log, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        at = log.find(line, at);
        if (at == std::string::npos)
            return false;
        at += line.size();
    }
    return true;
}

enum class AppLibrary { Fake, WithoutEntry, Missing, Real };

// One installation and one user: a program copy, a home with its data folder.
class Launch {
public:
    explicit Launch(AppLibrary library)
    {
        EXPECT_TRUE(m_install.addProductFile("velvaneapp"));
        EXPECT_TRUE(m_install.addProductFile("libupdate.so"));
        EXPECT_TRUE(m_install.addProductFile("language"));
        if (library == AppLibrary::Fake) {
            EXPECT_TRUE(m_install.addTestFile("libfakehostshell.so", "libhostshell.so"));
        } else if (library == AppLibrary::WithoutEntry) {
            EXPECT_TRUE(m_install.addTestFile("libfakehostshell_noentry.so", "libhostshell.so"));
        } else if (library == AppLibrary::Real) {
            for (const char* file :
                 {"libhostshell.so", "libtoolbelt.so", "libtoolbeltwindows.so", "libviewkit.so", "libwirekit.so"})
                EXPECT_TRUE(m_install.addProductFile(file)) << file;
        }
        ::mkdir(m_home.file("tmp").c_str(), 0700);
    }

    std::string program() const { return m_install.file("velvaneapp"); }
    std::string versionIni() const { return m_install.file("version.ini"); }
    std::string record() const { return testsupport::readFile(m_home.file("record.txt")); }
    std::string log() const { return testsupport::readFile(logPath()); }
    std::string logPath() const { return m_home.file("data/kx/zolive/log/velvaneapp.log"); }
    std::string tempDir() const { return m_home.file("tmp"); }
    // XDG_DATA_HOME, and the program's data folder in it.
    std::string dataHome() const { return m_home.file("data"); }
    std::string dataFolder() const { return m_home.file("data/kx/zolive"); }

    // Windows go to the offscreen platform, or to the X display given.
    std::unique_ptr<testsupport::ChildProcess> start(std::vector<std::string> args = {},
                                                     const std::string& display = {}) const
    {
        args.insert(args.begin(), program());
        std::vector<std::string> env{
            "HOME=" + m_home.path(),
            "XDG_DATA_HOME=" + dataHome(),
            "TMPDIR=" + m_home.file("tmp"),
            "VELVANE_FAKE_RECORD=" + m_home.file("record.txt"),
        };
        if (display.empty()) {
            env.push_back("QT_QPA_PLATFORM=offscreen");
        } else {
            env.push_back("QT_QPA_PLATFORM=xcb");
            env.push_back("DISPLAY=" + display);
        }
        return std::make_unique<testsupport::ChildProcess>(args, m_home.path(), env);
    }

private:
    testsupport::InstallCopy m_install;
    testsupport::TempDir m_home;
};

} // namespace velvaneapptest
