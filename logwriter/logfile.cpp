#include "logfile.h"

#include "fdio.h"
#include "paths.h"
#include "timeunits.h"
#include "userfolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool folderExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// English names whatever the locale, so every log reads the same.
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

void cutUtf8ToChars(std::string& text, size_t from, size_t maxChars)
{
    size_t chars = 0;
    for (size_t i = from; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;  // a continuation byte belongs to the character before
        if (chars == maxChars) {
            text.resize(i);
            return;
        }
        ++chars;
    }
}

kxplat::RegularFileStatus LogFile::openAppend(const std::string& path, kxplat::AppendOpen how)
{
    kxplat::UniqueFd fd;
    const kxplat::RegularFileStatus status = kxplat::openRegularFileForAppend(path, fd, how);
    if (status == kxplat::RegularFileStatus::Ok)
        m_fd = std::move(fd);
    return status;
}

bool LogFile::open(const std::string& path)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fd)
        return true;
    const std::string folder = kxplat::dirOfPath(path);
    if (!folderExists(folder) && !kxplat::makePrivateDirs(folder))
        return false;
    m_path = path;
    const kxplat::RegularFileStatus status = openAppend(path, kxplat::AppendOpen::Keep);
    // No file of ours is there: nothing to rotate away, nothing to write to.
    if (status == kxplat::RegularFileStatus::NotRegular)
        return false;
    if (status != kxplat::RegularFileStatus::Ok)
        rotate(path);
    if (!m_fd)
        return false;
    struct stat st {};
    if (::fstat(m_fd.get(), &st) == 0 && st.st_size > kRotateSizeBytes)
        rotateOpenFile();
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    m_lookedAtSecond = now.tv_sec;
    return m_fd.isValid();
}

void LogFile::moveBackups(const std::string& path)
{
    const std::string folder = kxplat::dirOfPath(path);
    const std::string backup = kxplat::joinPath(folder, kxplat::fileNameOfPath(path) + ".bk");
    const std::string olderBackup = backup + ".bk";
    if (fileExists(backup)) {
        ::unlink(olderBackup.c_str());
        ::rename(backup.c_str(), olderBackup.c_str());
        ::unlink(backup.c_str());
    }
    ::rename(path.c_str(), backup.c_str());
}

void LogFile::rotate(const std::string& path)
{
    m_fd.reset();
    if (!fileExists(path)) {
        openAppend(path, kxplat::AppendOpen::Truncate);
        return;
    }
    const std::string folder = kxplat::dirOfPath(path);
    if (kxplat::fileNameOfPath(path).empty() || (!folderExists(folder) && !kxplat::makePrivateDirs(folder)))
        return;
    moveBackups(path);
    // Kept, not emptied: what stands at the name now was made after the
    // move, by another writer that already put its lines in it.
    openAppend(path, kxplat::AppendOpen::Keep);
}

bool LogFile::isStillNamed(const struct stat& opened) const
{
    struct stat named {};
    return ::lstat(m_path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

void LogFile::rotateOpenFile()
{
    // The writers of other modules rotate this file too. The first to take
    // the lock on it rotates it; each other one finds, once it has the lock,
    // that the name holds another file, and follows it there.
    int locked;
    do {
        locked = ::flock(m_fd.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat opened {};
    if (::fstat(m_fd.get(), &opened) != 0)
        return;
    // Another writer rotated it: the lines go where the name leads now.
    if (!isStillNamed(opened)) {
        followName();
        return;
    }
    if (opened.st_size <= kRotateSizeBytes) {
        ::flock(m_fd.get(), LOCK_UN);
        return;
    }
    // The rotated file stays open, and locked, until its successor is there.
    kxplat::UniqueFd rotated = std::move(m_fd);
    moveBackups(m_path);
    // A writer that looked between the move and this open found no file
    // and made the new one itself: its lines are kept.
    if (openAppend(m_path, kxplat::AppendOpen::Keep) != kxplat::RegularFileStatus::Ok)
        m_fd = std::move(rotated);  // no new file: the lines go on in the old one
}

void LogFile::followName()
{
    const std::string folder = kxplat::dirOfPath(m_path);
    if (!folderExists(folder))
        kxplat::makePrivateDirs(folder);
    // Nothing goes through a link, nor on into the old file, which no one
    // sees and nothing rotates any more.
    if (openAppend(m_path, kxplat::AppendOpen::Keep) == kxplat::RegularFileStatus::NotRegular)
        m_fd.reset();
}

void LogFile::followFile(time_t nowSeconds)
{
    m_bytesSinceLook = 0;
    m_lookedAtSecond = nowSeconds;
    struct stat opened {};
    if (::fstat(m_fd.get(), &opened) != 0)
        return;
    if (!isStillNamed(opened))
        followName();
    else if (opened.st_size > kRotateSizeBytes)
        rotateOpenFile();
}

int LogFile::writeLine(std::string_view text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_fd)
        return 0;

    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    if (!::localtime_r(&now.tv_sec, &local)) {
        char failure[64];
        const int n = std::snprintf(failure, sizeof failure, "log failed for get loacl time error :%d\r\n", errno);
        kxplat::writeAll(m_fd.get(), failure, static_cast<size_t>(n));
        return -1;
    }

    // "Wed Dec 02 07:46:23 2015:", then the tail " 57 [3140] [2212] :info text".
    char head[96];
    const int dateSize = std::snprintf(head, sizeof head, "%s %s %02d %02d:%02d:%02d %d:",
                                       kWeekdays[local.tm_wday % 7], kMonths[local.tm_mon % 12], local.tm_mday,
                                       local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
    const int headSize = dateSize + std::snprintf(head + dateSize, sizeof head - static_cast<size_t>(dateSize),
                                                  " %ld [%d] [%d] ", now.tv_nsec / static_cast<long>(kxplat::kNsPerMs),
                                                  static_cast<int>(::getpid()), static_cast<int>(::gettid()));
    std::string line;
    line.reserve(static_cast<size_t>(headSize) + text.size() + 2);
    line.append(head, static_cast<size_t>(headSize));
    line.append(text);
    // The tail is cut like the message, but its line break always stays so
    // that the next line starts on a row of its own.
    cutUtf8ToChars(line, static_cast<size_t>(dateSize), kMaxTailChars - 2);
    line.append("\r\n");
    // One write per line: lines of different modules never interleave.
    if (!kxplat::writeAll(m_fd.get(), line.data(), line.size()))
        return -1;
    m_bytesSinceLook += static_cast<long long>(line.size());
    if (m_bytesSinceLook >= kFollowEveryBytes || now.tv_sec != m_lookedAtSecond)
        followFile(now.tv_sec);
    return static_cast<int>(line.size());
}
