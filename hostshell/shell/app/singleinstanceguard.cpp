#include "singleinstanceguard.h"

#include "shelltuning.h"

#include "logger.h"
#include "paths.h"
#include "userfolders.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

SingleInstanceGuard::SingleInstanceGuard(QString lockFile) : m_lockFile(std::move(lockFile)) {}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

QString SingleInstanceGuard::defaultLockFile()
{
    const std::string folder = kxplat::dataFolder();
    if (folder.empty())
        return {};
    return QString::fromStdString(kxplat::joinPath(folder, shell::tuning::kInstanceLockFileName));
}

QString SingleInstanceGuard::folder() const
{
    return QString::fromStdString(kxplat::dirOfPath(m_lockFile.toStdString()));
}

SingleInstanceGuard::Result SingleInstanceGuard::folderUnusable(const std::string& folder, int error)
{
    // A file on the way leaves errno as its stat found the path: no error of its own.
    m_folderProblem = QString::fromLocal8Bit(std::strerror(error == 0 || error == EEXIST ? ENOTDIR : error));
    logError("SingleInstanceGuard::tryAcquire no folder for lockFile = %s: %s cannot be used, error = %s",
             m_lockFile.toUtf8().constData(), folder.c_str(), m_folderProblem.toUtf8().constData());
    return Result::FolderUnusable;
}

SingleInstanceGuard::Result SingleInstanceGuard::tryAcquire()
{
    if (isHeld())
        return Result::Acquired;
    const std::string path = m_lockFile.toStdString();
    // No home at all: no data folder can be named.
    if (path.empty())
        return folderUnusable(path, ENOENT);
    const std::string folder = kxplat::dirOfPath(path);
    errno = 0;
    if (!kxplat::makePrivateDirs(folder))
        return folderUnusable(folder, errno);
    // Never through a link: the lock is a file of our own. Not blocking, so
    // that a pipe at its place cannot hold the start up.
    kxplat::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!fd) {
        const int error = errno;
        logError("SingleInstanceGuard::tryAcquire lockFile = %s, error = %s", path.c_str(), std::strerror(error));
        if (error == ELOOP || error == EISDIR || error == ENXIO)
            return Result::NotALockFile;
        // A folder that is there but takes no file of ours.
        if (error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT)
            return folderUnusable(folder, error);
        return Result::Failed;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        logError("SingleInstanceGuard::tryAcquire lockFile = %s is no regular file", path.c_str());
        return Result::NotALockFile;
    }
    int locked;
    do {
        locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK)
            return Result::HeldElsewhere;
        logError("SingleInstanceGuard::tryAcquire flock lockFile = %s, error = %s", path.c_str(), std::strerror(error));
        return Result::Failed;
    }
    m_lock = std::move(fd);
    return Result::Acquired;
}

void SingleInstanceGuard::release()
{
    // Closing the only descriptor of the file drops its lock.
    m_lock.reset();
}
