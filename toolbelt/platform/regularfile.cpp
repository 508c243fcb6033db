#include "regularfile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kxplat {

namespace {

RegularFileStatus statusOfErrno()
{
    return errno == ENOENT || errno == ENOTDIR ? RegularFileStatus::Missing : RegularFileStatus::Unreadable;
}

// The descriptor of a non-blocking open, given to `fd` made blocking, if
// what it opened is a regular file: whatever was at the path when it was
// looked at, the descriptor is what is read or written.
RegularFileStatus keepIfRegular(UniqueFd opened, UniqueFd& fd)
{
    struct stat info {};
    if (::fstat(opened.get(), &info) != 0)
        return RegularFileStatus::Unreadable;
    if (!S_ISREG(info.st_mode))
        return RegularFileStatus::NotRegular;
    const int flags = ::fcntl(opened.get(), F_GETFL);
    if (flags < 0 || ::fcntl(opened.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return RegularFileStatus::Unreadable;
    fd = std::move(opened);
    return RegularFileStatus::Ok;
}

} // namespace

RegularFileStatus openRegularFile(const std::string& path, UniqueFd& fd)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return statusOfErrno();
    if (!S_ISREG(info.st_mode))
        return RegularFileStatus::NotRegular;
    // Non-blocking, so that a pipe put in the file's place meanwhile cannot
    // hold the open; the descriptor is checked again before use.
    UniqueFd opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened)
        return statusOfErrno();
    return keepIfRegular(std::move(opened), fd);
}

RegularFileStatus openRegularFileForAppend(const std::string& path, UniqueFd& fd, AppendOpen how)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return RegularFileStatus::NotRegular;
    // Non-blocking and not through a link, so that a pipe or a link put at
    // the name meanwhile is refused as well.
    const int truncate = how == AppendOpen::Truncate ? O_TRUNC : 0;
    UniqueFd opened(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY |
                                             O_CLOEXEC | truncate,
                           0600));
    if (!opened) {
        if (errno == ELOOP || errno == ENXIO || errno == EISDIR)
            return RegularFileStatus::NotRegular;
        return statusOfErrno();
    }
    return keepIfRegular(std::move(opened), fd);
}

RegularFileStatus readRegularFile(const std::string& path, std::string& content)
{
    UniqueFd fd;
    const RegularFileStatus status = openRegularFile(path, fd);
    if (status != RegularFileStatus::Ok)
        return status;
    return readToEnd(fd.get(), content) ? RegularFileStatus::Ok : RegularFileStatus::Unreadable;
}

bool readToEnd(int fd, std::string& content, size_t limit)
{
    content.clear();
    char buffer[16384];
    while (content.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        content.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

const char* regularFileStatusText(RegularFileStatus status)
{
    switch (status) {
    case RegularFileStatus::Ok: return "read";
    case RegularFileStatus::Missing: return "missing";
    case RegularFileStatus::NotRegular: return "not a regular file";
    case RegularFileStatus::Unreadable: return "cannot be read";
    }
    return "cannot be read";
}

} // namespace kxplat
