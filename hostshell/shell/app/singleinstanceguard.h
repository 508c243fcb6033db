#pragma once
// One running application per user: an exclusive lock (flock) on a file in
// the user's data folder. The kernel drops the lock when its process ends,
// however it ends, so a file that a crashed program left behind is no lock;
// and another user's program never blocks ours. release() before a restart
// lets the new process take it at once.

#include "uniquefd.h"

#include <QString>

class SingleInstanceGuard {
public:
    enum class Result {
        Acquired = 1,
        HeldElsewhere = 2,  // another instance of this user runs
        Failed = 3,         // no lock file could be had
        NotALockFile = 4,   // a folder, a link or another non-file is at its place
        FolderUnusable = 5, // its folder (the data folder) cannot be made or written
    };

    explicit SingleInstanceGuard(QString lockFile);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // "<data folder>/velvaneapp.lock".
    static QString defaultLockFile();

    // Creates the file's folder (0700) and the file (0600) as needed; a
    // guard that holds the lock already answers Acquired. What is at the
    // file's place is never followed or replaced: only the user can tell
    // why it is there.
    Result tryAcquire();
    void release();
    bool isHeld() const { return m_lock.isValid(); }

    // The lock's folder, and why it could not be used (FolderUnusable).
    QString folder() const;
    QString folderProblem() const { return m_folderProblem; }

private:
    Result folderUnusable(const std::string& folder, int error);

    QString m_lockFile;
    QString m_folderProblem;
    kxplat::UniqueFd m_lock;  // open while the lock is held
};
