// Runs with VELVANE_ANSI_CHARSET=CP1252, so the ANSI paths are lossy for CJK.
#include "pubfunc.h"

#include "inifile.h"
#include "tempdir.h"
#include "testpaths.h"
#include "unicode.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

using testsupport::readFile;

namespace {

std::string utf8(const std::wstring& text)
{
    return kxplat::wideToUtf8(text);
}

// XDG_DATA_HOME must be set before the tests run, as a std::string cannot be built from a null
// pointer. It must also name a scratch location: the tests delete and overwrite settings below it.
std::string dataHome()
{
    return std::getenv("XDG_DATA_HOME");
}

// Returns the permission bits, or 0 when stat() fails, so a missing path can never pass for one
// with mode 0700 or 0600.
unsigned modeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

} // namespace

TEST(PubfuncFolders, NamesAndFolders)
{
    EXPECT_EQ(utf8(pubfunc::getAppExePath(1)), testsupport::productBinDir());  // beside libtoolbelt.so
    EXPECT_EQ(utf8(pubfunc::getAppExePath(0)), testsupport::testBinDir());
    EXPECT_EQ(pubfunc::getAppExeName(), L"toolbelt_pubfunc_folders_test");
    EXPECT_EQ(pubfunc::getAppExeNameWithoutExt(), L"toolbelt_pubfunc_folders_test");

    const std::string data = dataHome() + "/kx/zolive";
    // Starts without the folder, so the checks below can tell which calls create it and which only
    // name it.
    std::filesystem::remove_all(data);
    EXPECT_EQ(utf8(pubfunc::getAppDataPath()), data);
    EXPECT_FALSE(std::filesystem::exists(data));  // naming it creates nothing

    // Despite its name the call returns the path of the log file. It creates the data folder but
    // not the log folder inside it.
    EXPECT_EQ(utf8(pubfunc::getLogFileDir(L"velvaneapp-castkit")), data + "/log/velvaneapp-castkit.log");
    EXPECT_EQ(modeOf(data), 0700u);
    EXPECT_FALSE(std::filesystem::exists(data + "/log"));  // the writer makes it when it opens

    struct File {
        std::wstring (*call)();
        const char* name;
    };
    const File files[] = {
        {&pubfunc::getUIConfigureFileName, "config.ini"},
        {&pubfunc::getUserInfoFileName, "user.ini"},
        {&pubfunc::getAccountInfoFileName, "accountinfo.ini"},
        {&pubfunc::getPreviewSettingFileName, "preview.xml"},
        {&pubfunc::getMainConfigureFileName, "main.ini"},
    };
    for (const File& f : files) {
        // The folder is removed before each call, so each of the five functions has to create it
        // by itself; otherwise the first would do the work for the rest.
        std::filesystem::remove_all(data + "/configure");
        EXPECT_EQ(utf8(f.call()), data + "/configure/" + f.name);
        EXPECT_EQ(modeOf(data + "/configure"), 0700u) << f.name;
    }

    EXPECT_EQ(utf8(pubfunc::getAppCacheDirPath()), data + "/cache");
    EXPECT_EQ(modeOf(data + "/cache"), 0700u);

    // HOME must be set too. Unlike the data folder, the recording folder exists as soon as its
    // name has been asked for.
    const std::string record = std::string(std::getenv("HOME")) + "/Documents/KX Files/Video Record";
    EXPECT_EQ(utf8(pubfunc::getKxDefaultRecordSaveFolder()), record);
    EXPECT_TRUE(std::filesystem::is_directory(record));
}

// A length of -1 reads up to the terminator; a positive one counts units of the source, so 3 bytes
// of UTF-8 give one Chinese character and 2 wide characters give "ab". Null text, a length of 0 or
// -2 and an unknown code page all give an empty string, not an error.
TEST(PubfuncFolders, TextConversion)
{
    const char* chinese = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
    EXPECT_EQ(pubfunc::toWideString(chinese, -1, pubfunc::kCodePageUtf8), L"\u4E2D\u6587");
    EXPECT_EQ(pubfunc::toWideString(chinese, 3, pubfunc::kCodePageUtf8), L"\u4E2D");
    EXPECT_EQ(pubfunc::toWideString("caf\xE9", -1, pubfunc::kCodePageAnsi), L"caf\u00E9");
    EXPECT_EQ(pubfunc::toWideString(nullptr, -1, pubfunc::kCodePageUtf8), L"");
    EXPECT_EQ(pubfunc::toWideString("abc", -2, pubfunc::kCodePageUtf8), L"");
    EXPECT_EQ(pubfunc::toWideString("abc", 0, pubfunc::kCodePageUtf8), L"");
    EXPECT_EQ(pubfunc::toWideString("abc", -1, 12345), L"");

    EXPECT_EQ(pubfunc::toNarrowString(L"\u4E2D\u6587", -1, pubfunc::kCodePageUtf8), chinese);
    EXPECT_EQ(pubfunc::toNarrowString(L"caf\u00E9 \u4E2D", -1, pubfunc::kCodePageAnsi), "caf\xE9 ?");
    EXPECT_EQ(pubfunc::toNarrowString(L"abcdef", 2, pubfunc::kCodePageUtf8), "ab");
    EXPECT_EQ(pubfunc::toNarrowString(nullptr, 3, pubfunc::kCodePageUtf8), "");

    struct Split {
        std::wstring text;
        std::wstring separator;
        std::vector<std::wstring> parts;
    };
    // A text with n separators gives n + 1 parts, empty ones included: "a|b|" has two and ends in
    // an empty third part. Empty text is one empty part, and a separator of several characters is
    // matched as a whole.
    const Split cases[] = {
        {L"a||b", L"|", {L"a", L"", L"b"}},
        {L"", L"|", {L""}},
        {L"a|b|", L"|", {L"a", L"b", L""}},
        {L"|", L"|", {L"", L""}},
        {L"one--two", L"--", {L"one", L"two"}},
        {L"whole", L"|", {L"whole"}},
    };
    for (const Split& c : cases) {
        std::vector<std::wstring> parts{L"kept"};  // appends, never clears
        pubfunc::splitWString(c.text, c.separator, parts);
        std::vector<std::wstring> expected{L"kept"};
        expected.insert(expected.end(), c.parts.begin(), c.parts.end());
        EXPECT_EQ(parts, expected) << utf8(c.text);
    }
}

// The value's encoding depends on the file, so the same text can survive in one and lose
// characters in another. The raw bytes are read back as well, because a matching pair of wrong
// conversions would pass a check through the accessors alone.
TEST(PubfuncFolders, IniAccessorsKeepTheirEncodings)
{
    const std::string configure = dataHome() + "/kx/zolive/configure";

    // config.ini and user.ini: ANSI (CP1252 here) text, "?" for what it cannot hold.
    ASSERT_TRUE(pubfunc::setUIConfigureString(L"Setting Options", L"recordSaveFolder", L"/home/caf\u00E9/\u4E2D"));
    // Section and key are found whatever their case, while the file keeps the spelling used when
    // writing. U+4E2D was replaced on the way to disk, so reading cannot bring it back.
    EXPECT_EQ(pubfunc::getUIConfigureString(L"setting options", L"RECORDSAVEFOLDER", L""), L"/home/caf\u00E9/?");
    EXPECT_NE(readFile(configure + "/config.ini").find("recordSaveFolder=/home/caf\xE9/?"), std::string::npos);
    EXPECT_EQ(modeOf(configure + "/config.ini"), 0600u);
    EXPECT_EQ(pubfunc::getUIConfigureString(L"Setting Options", L"missing", L"d\u00E9faut"), L"d\u00E9faut");

    ASSERT_TRUE(pubfunc::setUserInfoString(L"userLiveInfo", L"gameId", L"-42"));
    EXPECT_EQ(pubfunc::getUserInfoInt(L"userLiveInfo", L"gameId", 7), -42);
    EXPECT_EQ(pubfunc::getUserInfoInt(L"userLiveInfo", L"absent", 7), 7);
    // The default of 7 stands in only for a missing key. A value that is present but not numeric
    // gives 0.
    EXPECT_EQ(pubfunc::getUIConfigureInt(L"Setting Options", L"recordSaveFolder", 7), 0);  // not a number

    // accountinfo.ini: values are UTF-8 on disk and come back whole.
    const std::wstring nick = L"\u4E3B\u64AD \u5C0F\u660E";
    ASSERT_TRUE(pubfunc::setAccountString(L"account0", L"nick", nick));
    EXPECT_EQ(pubfunc::getAccountInfoString(L"account0", L"nick", L""), nick);
    EXPECT_NE(readFile(configure + "/accountinfo.ini").find("nick=" + kxplat::wideToUtf8(nick)), std::string::npos);
    EXPECT_EQ(modeOf(configure + "/accountinfo.ini"), 0600u);
    // This default holds characters CP1252 lacks and must still come back unchanged.
    EXPECT_EQ(pubfunc::getAccountInfoString(L"account0", L"absent", L"\u9ED8\u8BA4"), L"\u9ED8\u8BA4");

    // The configure folder comes back when it is deleted while running.
    std::filesystem::remove_all(configure);
    ASSERT_TRUE(pubfunc::setUserInfoString(L"s", L"k", L"v"));
    EXPECT_EQ(pubfunc::getUserInfoString(L"s", L"k", L""), L"v");
}

TEST(PubfuncFolders, SingleInstanceUuid)
{
    // The fixed 4 and the choice of 8, 9, A or B are the version and variant digits of a random
    // UUID. The three digits after the 4 are expected in lower case and the others in upper case,
    // so changing the case of either fails the match.
    const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9a-f]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    const std::string first = pubfunc::createGUID();
    EXPECT_TRUE(std::regex_match(first, guid)) << first;
    EXPECT_NE(pubfunc::createGUID(), first);

    std::filesystem::remove_all(dataHome() + "/kx/zolive/configure");
    // Both steps are needed for a fresh start: deleting the folder removes the stored identifier,
    // and this call drops the one held in memory.
    pubfunc::resetSingleInstanceUuidForTesting();

    // Several threads asking at once get one identifier.
    std::vector<std::string> seen(4);
    std::vector<std::thread> threads;
    for (std::string& slot : seen)
        threads.emplace_back([&slot] { slot = pubfunc::singleInstanceUuid(); });
    for (std::thread& t : threads)
        t.join();
    const std::string uuid = seen.front();
    for (const std::string& s : seen)
        EXPECT_EQ(s, uuid);

    // The same layout without the braces createGUID() adds: 32 digits and 4 hyphens make the 36
    // characters.
    const std::regex bare("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9a-f]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_TRUE(std::regex_match(uuid, bare)) << uuid;
    // The identifier must also be in config.ini, since that is where the call after the reset
    // below has to find it.
    EXPECT_EQ(utf8(pubfunc::getUIConfigureString(L"UUID", L"uuid", L"")), uuid);

    pubfunc::resetSingleInstanceUuidForTesting();  // as a later run would
    EXPECT_EQ(pubfunc::singleInstanceUuid(), uuid);
}

// What Toolbelt's settings files went through reaches the program's log,
// which Toolbelt opens for it: a write that would pass the files' bound,
// refused, and a file over it, set aside.
TEST(PubfuncFolders, ARefusedWriteAndASetAsideAreToldInTheProgramsLog)
{
    const std::string configure = dataHome() + "/kx/zolive/configure";
    // These two calls also create the configure folder that the files are then written into.
    const std::string config = utf8(pubfunc::getUIConfigureFileName());
    const std::string user = utf8(pubfunc::getUserInfoFileName());
    // A file at the bound: the folder, then one long comment line.
    std::string full = "[Setting Options]\nrecordSaveFolder=/home/anchor/videos\n";
    // The two lines above take 55 bytes. Filling up with semicolons and one newline brings the
    // file to exactly 1048576 bytes, the largest size still accepted.
    full += std::string(kxplat::IniFile::kMaxFileBytes - full.size() - 1, ';') + "\n";
    testsupport::writeFile(config, full);
    // One byte more puts this file over the bound, so it is rejected on loading while config.ini
    // is still read.
    testsupport::writeFile(user, full + "x");

    // The new entry "SystemDeviceId=Default" and its newline need 23 bytes, and 1048576 + 23 is
    // the 1048599 expected in the log.
    EXPECT_FALSE(pubfunc::setUIConfigureString(L"Setting Options", L"SystemDeviceId", L"Default"));
    EXPECT_EQ(pubfunc::getUIConfigureString(L"Setting Options", L"recordSaveFolder", L""), L"/home/anchor/videos");
    // The key is in the oversized file, but nothing of that file is used, so the default comes
    // back.
    EXPECT_EQ(pubfunc::getUserInfoString(L"Setting Options", L"recordSaveFolder", L"dflt"), L"dflt");

    const std::string log = readFile(dataHome() + "/kx/zolive/log/toolbelt_pubfunc_folders_test.log");
    EXPECT_NE(log.find(":error IniFile::writeStrings " + config + " would hold 1048599 bytes"), std::string::npos)
        << log;
    EXPECT_NE(log.find(":error IniFile::load the settings file " + user + " holds 1048577 bytes"), std::string::npos)
        << log;
    // The refusal must come before the file is touched: not a byte of it may change.
    EXPECT_EQ(readFile(config), full);
    // Leaves no full config.ini behind, which would make later writes to it fail as well.
    std::filesystem::remove_all(configure);
}
