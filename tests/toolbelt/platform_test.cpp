/*
 * Checks the small platform helpers one by one: path splitting, complete writes to a descriptor,
 * Unicode and ANSI conversion, and the user's folders. The path and text tests compare plain
 * results, while the descriptor and folder tests work on real pipes, files and modes. Folder tests
 * point environment variables at a temporary directory first, because the helpers derive their
 * answers from them.
 */
#include "ansicodepage.h"
#include "fdio.h"
#include "paths.h"
#include "unicode.h"
#include "userfolders.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

using namespace kxplat;

TEST(Paths, JoinSplitAndNames)
{
    EXPECT_EQ(joinPath("/a/b", "c"), "/a/b/c");
    EXPECT_EQ(joinPath("/a/b/", "/c"), "/a/b/c");
    EXPECT_EQ(joinPath("", "c"), "c");
    EXPECT_EQ(dirOfPath("/a/b/c.txt"), "/a/b");
    EXPECT_EQ(dirOfPath("c.txt"), "");
    EXPECT_EQ(fileNameOfPath("/a/b/c.txt"), "c.txt");
    // The extension is cut only when the last "." follows the last "/".
    EXPECT_EQ(baseNameOfPath("/opt/velvane.d/velvaneapp"), "velvaneapp");
    EXPECT_EQ(baseNameOfPath("/opt/v/velvaneapp.bin"), "velvaneapp");
    // The name is lower-cased as well as given its prefix and suffix.
    EXPECT_EQ(libraryFileName("Hostshell"), "libhostshell.so");
    EXPECT_FALSE(executablePath().empty());
    EXPECT_EQ(executableBaseName(), "toolbelt_platform_test");
}

TEST(FdIo, WriteAllDeliversEveryByteOrSaysItFailed)
{
    // More than a pipe holds: the writes come back short until the reader catches up.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    std::string sent(1 << 20, '\0');
    // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern, so byte 0 is 0 and byte 256
    // is 1. A lost or repeated stretch then shows up in the comparison.
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = char(i * 7 + i / 251);
    std::string received;
    // The reader needs its own thread: with nobody draining the pipe, writing 1 MiB would block
    // for good.
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
            received.append(buffer, size_t(n));
    });
    EXPECT_TRUE(writeAll(fds[1], sent.data(), sent.size()));
    ::close(fds[1]);
    // The write end must be closed before this join, since read() returns 0 only once no writer is
    // left.
    reader.join();
    ::close(fds[0]);
    EXPECT_EQ(received, sent);

    testsupport::TempDir dir;
    const std::string path = dir.file("read-only");
    testsupport::writeFile(path, "x");
    const int readOnly = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    EXPECT_FALSE(writeAll(readOnly, "abc", 3));
    ::close(readOnly);
}

TEST(Unicode, RoundTripsAndRejectsBadSequences)
{
    const std::string text = "a\xE4\xB8\xAD\xF0\x9F\x98\x80";  // a, U+4E2D, U+1F600
    const std::u16string utf16 = utf8ToUtf16(text);
    ASSERT_EQ(utf16.size(), 4u);  // the emoji is a surrogate pair
    // 0x1F600 - 0x10000 is 0xF600; its top ten bits, 0x3D, added to 0xD800 give the high
    // surrogate.
    EXPECT_EQ(utf16[2], 0xD83D);
    EXPECT_EQ(utf16ToUtf8(utf16), text);
    EXPECT_EQ(wideToUtf8(utf8ToWide(text)), text);
    EXPECT_EQ(utf16ToWide(utf16).size(), 3u);

    struct Case { std::string in; size_t valid; };
    // The literal is split because a hex escape would otherwise swallow the "cd" as further
    // digits.
    const Case cases[] = {
        {"ab\xFF" "cd", 2},       // invalid byte
        {"ab\xE4\xB8", 2},        // truncated tail
        {"\xC0\xAF", 0},          // overlong "/"
        {"\xED\xA0\x80", 0},      // encoded surrogate
        {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
        {"ok", 2},
    };
    for (const Case& c : cases) {
        // 99 matches no expected length, so a call that leaves the output unset fails.
        size_t valid = 99;
        utf8ToUtf16Strict(c.in, &valid);
        EXPECT_EQ(valid, c.valid) << c.in;
    }
    EXPECT_EQ(utf8ToUtf16("ab\xFF" "cd"), u"ab\uFFFDcd");
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(AnsiCodePage, FollowsTheConfiguredCharset)
{
    // Tests run with VELVANE_ANSI_CHARSET unset or set by the runner; both work.
    const std::u16string text = u"caf\u00E9 \u4E2D";
    const std::string bytes = utf16ToAnsi(text);
    // CP1252 has a byte for U+00E9 but none for U+4E2D, which becomes "?". Any other charset set
    // by the runner must hold both characters to pass the round trip.
    if (ansiCharset() == "CP1252") {
        EXPECT_EQ(bytes, "caf\xE9 ?");
    } else {
        EXPECT_EQ(ansiToUtf16(bytes), text);
    }
}

TEST(UserFolders, PrivateFoldersAreCreatedClosed)
{
    testsupport::TempDir tmp;
    const std::string nested = tmp.file("a/b/c");
    ASSERT_TRUE(makePrivateDirs(nested));
    struct stat st {};
    ASSERT_EQ(::stat(nested.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(isPrivateDir(nested));

    testsupport::ScopedEnv data("XDG_DATA_HOME", tmp.file("data"));
    EXPECT_EQ(dataFolder(), tmp.file("data") + "/kx/zolive");

    testsupport::ScopedEnv tmpdir("TMPDIR", tmp.path());
    EXPECT_EQ(privateTempDir(), tmp.file("kx"));
    EXPECT_TRUE(isPrivateDir(tmp.file("kx")));
    // A "kx" that others can enter is not used.
    ::chmod(tmp.file("kx").c_str(), 0755);
    // The same call accepted this folder a moment ago, so the mode has to be examined on each call
    // and not remembered.
    EXPECT_NE(privateTempDir(), tmp.file("kx"));
}

TEST(UserFolders, DocumentsFromUserDirs)
{
    testsupport::TempDir tmp;
    testsupport::ScopedEnv home("HOME", tmp.path());
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", tmp.file("cfg"));
    EXPECT_EQ(documentsDir(), tmp.file("Documents"));
    testsupport::writeFile(tmp.file("cfg/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    // The first call fell back to Documents under HOME. This one must read the new file and expand
    // $HOME in it, so the earlier answer may not be cached.
    EXPECT_EQ(documentsDir(), tmp.file("Docs"));
}
