#pragma once
// Opening the files that settings, scenes and pictures name: only regular
// files are opened. A named pipe blocks its reader until a writer comes (for
// ever, if none does), and a folder or a device holds no file's content;
// such a path reads as unusable without ever being opened.

#include "uniquefd.h"

#include <string>

namespace kxplat {

enum class RegularFileStatus {
    Ok = 1,
    Missing,     // nothing at the path, or a folder on the way is missing
    NotRegular,  // a folder, pipe, socket or device
    Unreadable,  // there, but it cannot be opened or read (errno says why)
};

// A read-only descriptor of the regular file at `path`. The type is checked
// before the open and again on the descriptor, so that a file replaced by a
// pipe in between is refused too.
RegularFileStatus openRegularFile(const std::string& path, UniqueFd& fd);
// The whole content of the regular file at `path`.
RegularFileStatus readRegularFile(const std::string& path, std::string& content);
// What `fd` holds from where it stands to its end; reading stops once more
// than `limit` bytes are in, so a size over `limit` says a bound was passed.
// False when a read fails.
bool readToEnd(int fd, std::string& content, size_t limit = std::string::npos);
// How openRegularFileForAppend treats what the file holds.
enum class AppendOpen {
    Keep = 1,  // the content stays; lines go after it
    Truncate,  // the file starts empty
};
// A write-only descriptor appending to the regular file at `path`, made
// 0600 when nothing is there. As for reading, only a regular file is opened,
// checked before the open and on the descriptor: a link (never followed), a
// pipe (whose open would wait for a reader for ever), a folder or a device
// at the path is NotRegular and is left as it is.
RegularFileStatus openRegularFileForAppend(const std::string& path, UniqueFd& fd, AppendOpen how);
// The status in a few words, for log lines ("not a regular file").
const char* regularFileStatusText(RegularFileStatus status);

} // namespace kxplat
