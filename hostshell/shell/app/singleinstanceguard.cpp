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

SingleInstanceGuard::Result SingleInstanceGuard::tryAcquire()
{
    if (isHeld())
        return Result::Acquired;
    const std::string path = m_lockFile.toStdString();
    if (path.empty() || !kxplat::makePrivateDirs(kxplat::dirOfPath(path))) {
        logError("SingleInstanceGuard::tryAcquire no folder for lockFile = %s", path.c_str());
        return Result::Failed;
    }
    // Never through a link: the lock is a file of our own. Not blocking, so
    // that a pipe at its place cannot hold the start up.
    kxplat::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!fd) {
        const int error = errno;
        logError("SingleInstanceGuard::tryAcquire lockFile = %s, error = %s", path.c_str(), std::strerror(error));
        return error == ELOOP || error == EISDIR || error == ENXIO ? Result::NotALockFile : Result::Failed;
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
