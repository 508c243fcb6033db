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
// The status in a few words, for log lines ("not a regular file").
const char* regularFileStatusText(RegularFileStatus status);

} // namespace kxplat
