// Whole-file writes that never go through a link: what each kind of entry
// already at the name becomes, and what stays outside.
#include "atomicfile.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using kxplat::AtomicWriteStatus;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Sorted, since directory iteration has no fixed order and the tests compare whole lists.
std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Runs the same write over each kind of earlier entry and expects the same end state; only the
// returned status tells a replaced link from a plain write.
TEST(AtomicFile, TheNameGetsANewPrivateFileAndALinkThereIsReplacedNotFollowed)
{
    struct Case {
        const char* what;
        // Puts something at `name`; `outside` is a file a link may point to.
        std::function<void(const std::string& name, const std::string& outside)> plant;
        AtomicWriteStatus expected;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&, const std::string&) {}, AtomicWriteStatus::Written},
        {"an older file", [](const std::string& name, const std::string&) { writeFile(name, "older and longer"); },
         AtomicWriteStatus::Written},
        {"a dangling link",
         [](const std::string& name, const std::string& outside) { ASSERT_EQ(::symlink(outside.c_str(), name.c_str()), 0); },
         AtomicWriteStatus::ReplacedLink},
        {"a link to a file",
         [](const std::string& name, const std::string& outside) {
             writeFile(outside, "theirs");
             // A failed assertion here leaves only this lambda; the loop below still goes on with
             // the case.
             ASSERT_EQ(::symlink(outside.c_str(), name.c_str()), 0);
         },
         AtomicWriteStatus::ReplacedLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are new for each case, so nothing planted earlier can affect a later one.
        testsupport::TempDir folder;
        testsupport::TempDir elsewhere;
        const std::string name = folder.file("1_logo.png");
        const std::string outside = elsewhere.file("target");
        c.plant(name, outside);
        // Noted before the write, because afterwards a target created through the dangling link
        // would look as if it had been there all along.
        const bool outsideExisted = ::access(outside.c_str(), F_OK) == 0;

        EXPECT_EQ(kxplat::writeFileAtomically(name, std::string_view("new")), c.expected);
        struct stat info {};
        // lstat looks at the entry itself; stat would follow a surviving link and report its
        // target as a regular file.
        ASSERT_EQ(::lstat(name.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        // The mask drops the file type bits, leaving read and write for the owner and nothing for
        // others.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // The older file held 16 bytes, so overwriting it in place without truncating would leave
        // a tail after these three.
        EXPECT_EQ(readFile(name), "new");
        // Nothing was written outside the folder, and no temporary file stays.
        if (outsideExisted)
            EXPECT_EQ(readFile(outside), "theirs");
        else
            EXPECT_NE(::access(outside.c_str(), F_OK), 0);
        // The exact list also catches a leftover temporary file under whatever name.
        EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"1_logo.png"});
    }
}

// Covers two refusals with different causes: the name is taken by a folder, or the folder meant to
// hold the file does not exist.
TEST(AtomicFile, WhatCannotTakeTheNameChangesNothing)
{
    testsupport::TempDir folder;
    ASSERT_EQ(::mkdir(folder.file("a folder").c_str(), 0700), 0);
    EXPECT_EQ(kxplat::writeFileAtomically(folder.file("a folder"), std::string_view("x")),
              AtomicWriteStatus::NotRegular);
    // The parent "missing" is never made, so there is nowhere to create the file; the listing
    // below also shows that the write did not make it.
    EXPECT_EQ(kxplat::writeFileAtomically(folder.file("missing/x.ini"), std::string_view("x")),
              AtomicWriteStatus::CannotCreate);
    EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"a folder"});
    // The listing above does not look inside the folder, so this checks that nothing was put there
    // instead.
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("a folder")));
    EXPECT_STREQ(kxplat::atomicWriteStatusText(AtomicWriteStatus::NotRegular), "refused: not a regular file");
}
