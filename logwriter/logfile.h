#pragma once
// One open log file: a descriptor opened for appending and the lock around it.

#include "uniquefd.h"

#include <mutex>
#include <string>
#include <string_view>

// Cuts UTF-8 text so that at most `maxChars` characters follow byte `from`.
void cutUtf8ToChars(std::string& text, size_t from, size_t maxChars);

class LogFile {
public:
    // Files over this size are rotated when they are opened.
    static constexpr long long kRotateSizeBytes = 20971520;
    // The part of a line after the date, its line break included, holds at
    // most this many characters, the message's own bound: a message quoting
    // outside text cannot grow a line without end, and every module writing
    // the shared file cuts its lines at the same place.
    static constexpr size_t kMaxTailChars = 4091;

    LogFile() = default;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens `path` for appending; rotates it away first when it cannot be
    // opened or is larger than kRotateSizeBytes.
    bool open(const std::string& path);
    // Writes one timestamped line with a single write(2). Returns 0 with no
    // open file, the number of bytes on success, -1 when the local time
    // cannot be read.
    int writeLine(std::string_view text);

private:
    void rotate(const std::string& path);
    bool openAppend(const std::string& path);
    bool openTruncate(const std::string& path);

    std::mutex m_lock;
    kxplat::UniqueFd m_fd;
};
