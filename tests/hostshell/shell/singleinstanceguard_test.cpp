// The per-user single-instance lock.
#include "singleinstanceguard.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

using Result = SingleInstanceGuard::Result;

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Runs `work` on a thread that has given up passing over files' modes, so
// that root (as CI runs) meets a read-only folder as a user does. A thread's
// capabilities are its own: the raw call leaves the other threads theirs.
void runHeldToFileModes(const std::function<void()>& work)
{
    std::thread([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] {};
        ASSERT_EQ(::syscall(SYS_capget, &header, caps), 0);
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            caps[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
            caps[CAP_TO_INDEX(cap)].permitted &= ~CAP_TO_MASK(cap);
        }
        ASSERT_EQ(::syscall(SYS_capset, &header, caps), 0);
        work();
    }).join();
}

} // namespace

TEST(SingleInstanceGuard, OneHolderAtATimeAndFreeAgainOnRelease)
{
    testsupport::TempDir dir;
    const std::string lock = dir.file("data/kx/velvaneapp.lock");
    SingleInstanceGuard first(QString::fromStdString(lock));
    SingleInstanceGuard second(QString::fromStdString(lock));
    ASSERT_EQ(first.tryAcquire(), Result::Acquired);
    EXPECT_EQ(first.tryAcquire(), Result::Acquired) << "the holder keeps it";
    EXPECT_EQ(second.tryAcquire(), Result::HeldElsewhere);
    EXPECT_EQ(modeOf(dir.file("data/kx")), 0700u);
    EXPECT_EQ(modeOf(lock), 0600u);

    first.release();
    EXPECT_FALSE(first.isHeld());
    EXPECT_EQ(second.tryAcquire(), Result::Acquired);
    EXPECT_EQ(first.tryAcquire(), Result::HeldElsewhere);
}

TEST(SingleInstanceGuard, AProgramThatDiedLeavesNoLock)
{
    testsupport::TempDir dir;
    const QString lock = QString::fromStdString(dir.file("velvaneapp.lock"));
    // A holder that ends without releasing, as a crash would.
    const pid_t child = ::fork();
    if (child == 0) {
        SingleInstanceGuard held(lock);
        ::_exit(held.tryAcquire() == Result::Acquired ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    SingleInstanceGuard next(lock);
    EXPECT_EQ(next.tryAcquire(), Result::Acquired);
}

TEST(SingleInstanceGuard, NoLockWithoutAFileOfItsOwn)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("file"), "x");
    ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), dir.file("link.lock").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("file").c_str(), dir.file("filelink.lock").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.file("folder.lock").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(dir.file("pipe.lock").c_str(), 0600), 0);
    const struct {
        std::string path;
        Result result;
    } cases[] = {
        {dir.file("file/velvaneapp.lock"), Result::FolderUnusable},
        {dir.file("file/kx/zolive/velvaneapp.lock"), Result::FolderUnusable},
        {std::string(), Result::FolderUnusable},
        {dir.file("link.lock"), Result::NotALockFile},
        {dir.file("filelink.lock"), Result::NotALockFile},
        {dir.file("folder.lock"), Result::NotALockFile},
        {dir.file("pipe.lock"), Result::NotALockFile},
    };
    for (const auto& c : cases) {
        SingleInstanceGuard guard(QString::fromStdString(c.path));
        EXPECT_EQ(guard.tryAcquire(), c.result) << c.path;
        EXPECT_FALSE(guard.isHeld());
    }
    EXPECT_NE(::access(dir.file("elsewhere").c_str(), F_OK), 0) << "a link is never followed";
    EXPECT_EQ(testsupport::readFile(dir.file("file")), "x");
}

// The lock's folder is the data folder: when it cannot be made or written,
// the guard says which folder and why, for the user's tip.
TEST(SingleInstanceGuard, AFolderThatCannotBeUsedIsToldWithItsReason)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("data"), "XDG_DATA_HOME names a file");
    SingleInstanceGuard onAFile(QString::fromStdString(dir.file("data/kx/zolive/velvaneapp.lock")));
    EXPECT_EQ(onAFile.tryAcquire(), Result::FolderUnusable);
    EXPECT_EQ(onAFile.folder().toStdString(), dir.file("data/kx/zolive"));
    EXPECT_EQ(onAFile.folderProblem(), QString::fromLocal8Bit(std::strerror(ENOTDIR)));
}

// A read-only home or data folder: the folder is there, or its parent is,
// but takes no file.
TEST(SingleInstanceGuard, AReadOnlyFolderIsToldWithItsReason)
{
    testsupport::TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("readonly").c_str(), 0500), 0);
    runHeldToFileModes([&] {
        ASSERT_NE(::access(dir.file("readonly").c_str(), W_OK), 0) << "this thread still writes into it";
        for (const char* lock : {"readonly/velvaneapp.lock", "readonly/kx/zolive/velvaneapp.lock"}) {
            SCOPED_TRACE(lock);
            SingleInstanceGuard readOnly(QString::fromStdString(dir.file(lock)));
            EXPECT_EQ(readOnly.tryAcquire(), Result::FolderUnusable);
            EXPECT_EQ(readOnly.folderProblem(), QString::fromLocal8Bit(std::strerror(EACCES)));
        }
    });
    EXPECT_FALSE(std::filesystem::exists(dir.file("readonly/kx")));
}
