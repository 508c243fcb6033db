/*
 * Replaces a file in one step: look at what holds the name, fill and sync a temporary file in the
 * same folder, then rename it over the name. The order matters, since the rename must not expose
 * bytes that are not yet written. Failures after the temporary file exists remove it and keep the
 * errno of the step that failed.
 */
#include "atomicfile.h"

#include "fdio.h"
#include "paths.h"
#include "uniquefd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kxplat {

namespace {

// mkostemp puts six characters in place of these.
constexpr std::string_view kTempSuffix = ".XXXXXX";

std::string tempFilePattern(std::string_view fileName)
{
    std::string pattern = ".";
    pattern.append(fileName).append(kTempSuffix);
    return pattern;
}

// Undoes the temporary file without losing the errno that explains the failure.
void removeKeepingErrno(const std::string& path)
{
    const int saved = errno;
    ::unlink(path.c_str());
    errno = saved;
}

} // namespace

const char* atomicWriteStatusText(AtomicWriteStatus status)
{
    switch (status) {
    case AtomicWriteStatus::Written: return "written";
    case AtomicWriteStatus::ReplacedLink: return "written over a link, which was replaced";
    case AtomicWriteStatus::NotRegular: return "refused: not a regular file";
    case AtomicWriteStatus::CannotCreate: return "no temporary file can be made beside it";
    case AtomicWriteStatus::WriteFailed: return "the bytes could not be written";
    case AtomicWriteStatus::RenameFailed: return "the written file could not take the name";
    }
    return "?";
}

AtomicWriteStatus writeFileAtomically(const std::string& path, const void* data, size_t size)
{
    // lstat: a link is looked at, not followed.
    struct stat existing {};
    bool replacesLink = false;
    if (::lstat(path.c_str(), &existing) == 0) {
        replacesLink = S_ISLNK(existing.st_mode);
        if (!replacesLink && !S_ISREG(existing.st_mode)) {
            // lstat succeeded, so errno is set by hand to give the caller a reason.
            errno = EEXIST;
            return AtomicWriteStatus::NotRegular;
        }
    }

    const std::string folder = dirOfPath(path);
    // The same folder keeps both names on one file system, which rename needs. mkostemp writes the
    // final name into this string, so unlink and rename below use the real one.
    std::string temp = joinPath(folder.empty() ? "." : folder, tempFilePattern(fileNameOfPath(path)));
    // O_EXCL, mode 0600: a new file of our own, never something already there.
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd)
        return AtomicWriteStatus::CannotCreate;
    // close can report a late write error, so it is called here on the released descriptor and its
    // result counts.
    const bool written = writeAll(fd.get(), data, size) && ::fsync(fd.get()) == 0 && ::close(fd.release()) == 0;
    if (!written) {
        removeKeepingErrno(temp);
        return AtomicWriteStatus::WriteFailed;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        removeKeepingErrno(temp);
        return AtomicWriteStatus::RenameFailed;
    }
    return replacesLink ? AtomicWriteStatus::ReplacedLink : AtomicWriteStatus::Written;
}

bool isAtomicTempFileOf(std::string_view entry, std::string_view fileName)
{
    const std::string pattern = tempFilePattern(fileName);
    // The stem keeps the suffix's dot: for "a.txt" the pattern has 13 characters and the stem
    // ".a.txt." has 7, leaving 6 to check.
    const size_t stem = pattern.size() - (kTempSuffix.size() - 1);
    if (entry.size() != pattern.size() || entry.substr(0, stem) != std::string_view(pattern).substr(0, stem))
        return false;
    for (const char c : entry.substr(stem)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

} // namespace kxplat
