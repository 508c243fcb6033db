#pragma once
// One open log file: a descriptor opened for appending and the lock around
// it. Several writers (one per module) append to the same file; whichever
// sees it over its size while writing rotates it, under a lock on the file,
// and the others follow to the new file within a second. A writer follows
// its name the same way when the file there is deleted or replaced while
// the program runs.

#include "regularfile.h"
#include "uniquefd.h"

#include <sys/stat.h>

#include <ctime>
#include <mutex>
#include <string>
#include <string_view>

// Cuts UTF-8 text so that at most `maxChars` characters follow byte `from`.
void cutUtf8ToChars(std::string& text, size_t from, size_t maxChars);

class LogFile {
public:
    // A file over this size is rotated: when it is opened, and while it is
    // written, by the first of its writers to see it there.
    static constexpr long long kRotateSizeBytes = 20971520;
    // The part of a line after the date, its line break included, holds at
    // most this many characters, the message's own bound: a message quoting
    // outside text cannot grow a line without end, and every module writing
    // the shared file cuts its lines at the same place.
    static constexpr size_t kMaxTailChars = 4091;
    // A writer looks at its file (its size, and whether another writer has
    // rotated it away) after this many bytes of its own, and at least once in
    // every second in which it writes: a flood passes the size by little,
    // and a line costs no more than its write.
    static constexpr long long kFollowEveryBytes = 64 * 1024;

    LogFile() = default;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens `path` for appending, as a regular file only: a pipe, a folder,
    // a device or a link at its place is left alone and the file stays
    // closed (the module logs nothing). A regular file that cannot be opened
    // is rotated away first, and so is one larger than kRotateSizeBytes.
    bool open(const std::string& path);
    // Writes one timestamped line with a single write(2). Returns 0 with no
    // open file, the number of bytes on success, -1 when the local time
    // cannot be read.
    int writeLine(std::string_view text);

private:
    void rotate(const std::string& path);
    void moveBackups(const std::string& path);
    // Makes `path` the file written to when it opens as a file of ours;
    // else the lines go on where they went.
    kxplat::RegularFileStatus openAppend(const std::string& path, kxplat::AppendOpen how);
    // Called with the lock held, now and then: follows a rotation made by
    // another writer or a file deleted or replaced at the name, or rotates a
    // file grown over its size.
    void followFile(time_t nowSeconds);
    // The name holds another file, or none: the lines go where it leads, as
    // at open (its folder made again, a new file made 0600). A link, pipe,
    // folder or device there ends this module's logging, as at open. When
    // no file opens for another reason, the lines go on where they went
    // and the next look tries again.
    void followName();
    bool isStillNamed(const struct stat& opened) const;
    void rotateOpenFile();

    std::mutex m_lock;
    kxplat::UniqueFd m_fd;
    std::string m_path;
    long long m_bytesSinceLook = 0;
    time_t m_lookedAtSecond = 0;
};
