#include "inifile.h"

#include "fifotrap.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using kxplat::IniFile;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

const char* const kSample =
    "; settings kept by hand\r\n"
    "[Setting Options]\r\n"
    "  videoBitrate =  1600  \r\n"
    "title=a = b  c\r\n"
    "quoted=\"  spaced  \"\r\n"
    "single='x'\r\n"
    "lonequote=\"x\r\n"
    "empty=\r\n"
    "videoBitrate=999\r\n"
    "; a comment line\r\n"
    "noequals\r\n"
    "\r\n"
    "[uuid]\r\n"
    "uuid=first\r\n"
    "[UUID]\r\n"
    "uuid=second\r\n";

} // namespace

TEST(IniFile, ReadsWithProfileSemantics)
{
    testsupport::TempDir tmp;
    writeFile(tmp.file("config.ini"), kSample);
    const IniFile ini(tmp.file("config.ini"));

    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Setting Options", "videoBitrate", "1600"},   // trimmed, first match wins
        {"setting options", "VIDEOBITRATE", "1600"},   // names ignore case
        {"  Setting Options ", " videoBitrate ", "1600"},
        {"Setting Options", "title", "a = b  c"},      // "=" and inner spaces stay
        {"Setting Options", "quoted", "  spaced  "},   // one pair of quotes goes
        {"Setting Options", "single", "x"},
        {"Setting Options", "lonequote", "\"x"},
        {"Setting Options", "empty", ""},              // present but empty: not the default
        {"Setting Options", "noequals", "dflt"},
        {"Setting Options", "missing", "dflt"},
        {"Setting Options", "; a comment line", "dflt"},
        {"UUID", "uuid", "first"},                     // the first section of a name counts
        {"Nope", "uuid", "dflt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;

    EXPECT_EQ(IniFile(tmp.file("absent.ini")).readString("a", "b", "dflt"), "dflt");
}

TEST(IniFile, IntegerRules)
{
    testsupport::TempDir tmp;
    writeFile(tmp.file("i.ini"),
              "[n]\nplain=42\nneg= -17\nplus=+5\nhex=0x1F\nHEXU=0XfF\ntail=12abc\ngarbage=abc\nblank=   \n"
              "quoted=\"7\"\nwrap=4294967297\n");
    const IniFile ini(tmp.file("i.ini"));
    struct Case {
        const char* key;
        int expected;
    };
    const Case cases[] = {
        {"plain", 42}, {"neg", -17}, {"plus", 5},   {"hex", 31},  {"HEXU", 255}, {"tail", 12},
        {"garbage", 0}, {"blank", -1}, {"quoted", 7}, {"wrap", 1}, {"missing", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.readInt("N", c.key, -1), c.expected) << c.key;
}

TEST(IniFile, ValuesAreCutAtTheBufferSize)
{
    testsupport::TempDir tmp;
    IniFile ini(tmp.file("long.ini"));
    const std::string value(3000, 'v');
    ASSERT_TRUE(ini.writeString("s", "k", value));
    EXPECT_EQ(ini.readString("s", "k", "").size(), IniFile::kValueLimitBytes);
    EXPECT_EQ(ini.readString("s", "k", "", 511).size(), 511u);
}

TEST(IniFile, WritesCreateReplaceAndAppendInPlace)
{
    testsupport::TempDir tmp;
    IniFile ini(tmp.file("config.ini"));

    // A missing file is created, with its section.
    ASSERT_TRUE(ini.writeString("Setting Options", "videoFps", "30"));
    EXPECT_EQ(readFile(ini.path()), "[Setting Options]\nvideoFps=30\n");
    struct stat st {};
    ASSERT_EQ(::stat(ini.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    writeFile(ini.path(), kSample);
    ASSERT_TRUE(ini.writeString("SETTING OPTIONS", "VideoBitrate", "2000"));  // replaced where it stood
    ASSERT_TRUE(ini.writeString("Setting Options", "videoFps", "25"));        // appended after the last pair
    ASSERT_TRUE(ini.writeString("Version", "note", "x = y"));                 // a new section at the end
    EXPECT_EQ(readFile(ini.path()),
              "; settings kept by hand\r\n"
              "[Setting Options]\r\n"
              "VideoBitrate=2000\r\n"
              "title=a = b  c\r\n"
              "quoted=\"  spaced  \"\r\n"
              "single='x'\r\n"
              "lonequote=\"x\r\n"
              "empty=\r\n"
              "videoBitrate=999\r\n"
              "videoFps=25\r\n"
              "; a comment line\r\n"
              "noequals\r\n"
              "\r\n"
              "[uuid]\r\n"
              "uuid=first\r\n"
              "[UUID]\r\n"
              "uuid=second\r\n"
              "[Version]\r\n"
              "note=x = y\r\n");
    EXPECT_EQ(ini.readString("version", "NOTE", ""), "x = y");

    // No temporary file is left behind.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tmp.path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST(IniFile, RefusesWritesThatWouldCorruptTheFile)
{
    testsupport::TempDir tmp;
    IniFile ini(tmp.file("account.ini"));
    ASSERT_TRUE(ini.writeString("acc", "name", "kept"));
    const std::string before = readFile(ini.path());
    EXPECT_FALSE(ini.writeString("acc", "name", "x\n[evil]\npassword=1"));
    EXPECT_FALSE(ini.writeString("acc", "na=me", "v"));
    EXPECT_FALSE(ini.writeString("ac]c", "name", "v"));
    EXPECT_FALSE(ini.writeString("", "name", "v"));
    EXPECT_EQ(readFile(ini.path()), before);

    // A folder that does not exist is not created by the engine.
    EXPECT_FALSE(IniFile(tmp.file("no/such/dir/x.ini")).writeString("a", "b", "c"));
}

TEST(IniFile, ConcurrentWritersLoseNoUpdate)
{
    testsupport::TempDir tmp;
    const std::string path = tmp.file("shared.ini");
    constexpr int kThreads = 4;
    constexpr int kKeysPerThread = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            IniFile ini(path);
            for (int k = 0; k < kKeysPerThread; ++k)
                ini.writeString("s" + std::to_string(t), "k" + std::to_string(k), std::to_string(t * 100 + k));
        });
    }
    for (std::thread& w : writers)
        w.join();
    const IniFile ini(path);
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeysPerThread; ++k)
            EXPECT_EQ(ini.readInt("s" + std::to_string(t), "k" + std::to_string(k), -1), t * 100 + k);
    }
}

TEST(IniFile, OnlyRegularFilesAreReadOrReplaced)
{
    testsupport::TempDir tmp;
    // A named pipe would block a reader forever; a folder is not a file.
    testsupport::FifoTrap pipe(tmp.file("pipe.ini"));
    ASSERT_EQ(::mkdir(tmp.file("folder.ini").c_str(), 0700), 0);
    for (const std::string& path : {pipe.path(), tmp.file("folder.ini")}) {
        SCOPED_TRACE(path);
        IniFile ini(path);
        EXPECT_EQ(ini.readString("s", "k", "dflt"), "dflt");
        EXPECT_EQ(ini.readInt("s", "k", 7), 7);
        EXPECT_FALSE(ini.writeString("s", "k", "v"));
    }
    EXPECT_EQ(pipe.readers(), 0);
    struct stat st {};
    ASSERT_EQ(::stat(pipe.path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(IniFile, AWriteRemovesWhatAKilledWriteOfTheSameFileLeft)
{
    testsupport::TempDir tmp;
    const std::string path = tmp.file("user.ini");
    writeFile(path, "[live]\ntitle=kept\n");
    // What a writer killed between its temporary file and the rename leaves.
    for (const char* stale : {".user.ini.a1B2c3", ".user.ini.ZZ9yy8"})
        writeFile(tmp.file(stale), "[live]\ntitle=half");
    // Not ours to remove: another file's, other names, a link, a folder.
    const std::vector<std::string> files = {".config.ini.a1B2c3", ".user.ini.bak", ".user.ini.a1B2c3d",
                                            "user.ini.a1B2c3"};
    for (const std::string& name : files)
        writeFile(tmp.file(name), "x");
    ASSERT_EQ(::symlink(path.c_str(), tmp.file(".user.ini.LNK123").c_str()), 0);
    ASSERT_EQ(::mkdir(tmp.file(".user.ini.DIR123").c_str(), 0700), 0);

    ASSERT_TRUE(IniFile(path).writeString("live", "game", "7"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = files;
    expected.insert(expected.end(), {".user.ini.LNK123", ".user.ini.DIR123", "user.ini"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(readFile(path), "[live]\ntitle=kept\ngame=7\n");
}
