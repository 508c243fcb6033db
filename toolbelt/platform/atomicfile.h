#pragma once
// Writing a whole file so that its name holds the old content or the new,
// never a part, and never writing through a link. The bytes go to a
// temporary file in the same folder, created exclusively (0600), synced, then
// renamed over the name: a rename replaces a link planted at the name, not
// the file it points to, where open(2) and QSaveFile would follow it. Every
// writer of a file into the data folder goes through here.

#include <cstddef>
#include <string>
#include <string_view>

namespace kxplat {

enum class AtomicWriteStatus {
    Written = 1,
    ReplacedLink,  // written; a link at the name was replaced, its target untouched
    NotRegular,    // refused: a folder, pipe, socket or device holds the name
    CannotCreate,  // no temporary file beside the name (folder missing or read-only)
    WriteFailed,   // the bytes or the sync did not reach the disk
    RenameFailed,  // the finished file could not take the name
};

// Whether the file now holds the bytes.
inline bool isWritten(AtomicWriteStatus status)
{
    return status == AtomicWriteStatus::Written || status == AtomicWriteStatus::ReplacedLink;
}
// The status in a few words, for log lines ("refused: not a regular file").
const char* atomicWriteStatusText(AtomicWriteStatus status);

// Puts `size` bytes under `path`. On failure nothing under `path` changed
// and no temporary file stays behind; errno says why.
AtomicWriteStatus writeFileAtomically(const std::string& path, const void* data, size_t size);
inline AtomicWriteStatus writeFileAtomically(const std::string& path, std::string_view bytes)
{
    return writeFileAtomically(path, bytes.data(), bytes.size());
}

// Whether a folder entry is the temporary file of a write of `fileName`
// (".<name>.XXXXXX"): one that stays was left by a killed writer.
bool isAtomicTempFileOf(std::string_view entry, std::string_view fileName);

} // namespace kxplat
