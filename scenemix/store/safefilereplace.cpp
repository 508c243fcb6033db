/*
 * Replaces a file by writing a synced sibling and renaming it over the name, calling an optional
 * hook after each finished step. The order carries the guarantee: the content is synced before the
 * rename, so the name does not come to stand for data still in memory, and the folder is synced
 * afterwards so that the rename itself lasts.
 */
#include "safefilereplace.h"

#include "logger.h"
#include "paths.h"
#include "uniquefd.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safefilereplace {

namespace {

std::atomic<void (*)(Step)> g_stepHook{nullptr};

void reached(Step step)
{
    if (auto hook = g_stepHook.load())
        hook(step);
}

// A write may take fewer bytes than asked, so the loop goes on from where it stopped: if 4096 of
// 10000 bytes were taken, the next call offers the remaining 5904. Empty content succeeds without
// a write.
bool writeAll(int fd, const std::string& content)
{
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// Best effort: the new file is already in place, so a folder that cannot be opened or synced does
// not fail the replacement.
void syncFolderOf(const std::string& path)
{
    std::string folder = kxplat::dirOfPath(path);
    if (folder.empty())
        folder = ".";
    kxplat::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        ::fsync(fd.get());
}

bool writeNewFile(const std::string& newPath, const std::string& content)
{
    // A leftover of an interrupted save is never written through (it may be a link).
    if (::unlink(newPath.c_str()) != 0 && errno != ENOENT) {
        logError("safefilereplace::replaceFile cannot remove path=%s error=%s", newPath.c_str(), std::strerror(errno));
        return false;
    }
    // O_EXCL makes the open fail if anything has taken the name since the unlink, instead of
    // writing into it.
    kxplat::UniqueFd fd(::open(newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
        logError("safefilereplace::replaceFile cannot create path=%s error=%s", newPath.c_str(), std::strerror(errno));
        return false;
    }
    // Each step runs only if the one before succeeded. The result of close counts too, as it can
    // report a late write error, and release() keeps fd from closing the descriptor again.
    if (!writeAll(fd.get(), content) || ::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
        logError("safefilereplace::replaceFile cannot write path=%s error=%s", newPath.c_str(), std::strerror(errno));
        ::unlink(newPath.c_str());
        return false;
    }
    return true;
}

} // namespace

bool replaceFile(const std::string& path, const std::string& content)
{
    const std::string newPath = path + ".new";
    const std::string oldPath = path + ".old";
    if (!writeNewFile(newPath, content))
        return false;
    reached(Step::NewWritten);

    ::unlink(oldPath.c_str());
    // link does not overwrite, hence the unlink before it. ENOENT is the first save, with no
    // current file to keep; other errors cost only the .old copy, and the replacement goes on.
    if (::link(path.c_str(), oldPath.c_str()) != 0 && errno != ENOENT)
        logWarning("safefilereplace::replaceFile no .old kept path=%s error=%s", path.c_str(), std::strerror(errno));
    reached(Step::OldKept);

    if (::rename(newPath.c_str(), path.c_str()) != 0) {
        logError("safefilereplace::replaceFile cannot rename path=%s error=%s", newPath.c_str(), std::strerror(errno));
        ::unlink(newPath.c_str());
        ::unlink(oldPath.c_str());
        return false;
    }
    syncFolderOf(path);
    reached(Step::Replaced);

    ::unlink(oldPath.c_str());
    return true;
}

void setStepHookForTesting(void (*hook)(Step step))
{
    g_stepHook.store(hook);
}

} // namespace safefilereplace
