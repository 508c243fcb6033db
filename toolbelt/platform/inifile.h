#pragma once
// INI files with the private-profile semantics that the settings files users
// have were written with: sections and keys match case-insensitively (ASCII),
// the first match wins, whitespace around names and values is trimmed, one
// pair of surrounding quotes is stripped on read, ';' comment lines are kept,
// a missing file reads as defaults, and a write replaces the key in place,
// appends it to its section or appends a new section, creating the file when
// needed.
//
// The engine works on bytes: callers convert names and values to the file's
// encoding (the ANSI charset, or UTF-8 for values where a file says so).
// Saves go through a temporary file and rename(2), so a crash never leaves a
// truncated file; files are created 0600, and the next save of a file removes
// the temporary files that killed saves of it left. Only regular files are
// read: a folder, pipe or device at the path reads as a missing file, and a
// write neither replaces it nor a file it could not read. A file larger
// than kMaxFileBytes is no settings file: it is set aside as
// "<file>.broken" ("<file>.broken.2" and on when that is taken; said in the
// module's log and on the terminal), it reads as defaults, and the next
// write starts a fresh file. A write that would take a file past
// kMaxFileBytes is refused (logged), and so the program never grows a file
// of the user's into one that is set aside.
//
// Every call is a load of the file: it sees the file as it is then. A file
// is read and parsed once for all its keys, and a load reads it again only
// when it has changed since: another inode (a file replaced by another
// process or module, as every save replaces it), size or modification time
// (one stat per call tells). A write through the engine is seen by the next
// load. A file changed less than two seconds before it was read is read
// again at every load until it has settled, since a file system's times are
// too coarse to tell two changes that close apart.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kxplat {

class IniFile {
public:
    // The profile calls fill a 1024-byte buffer, so values come back cut at
    // 1023 bytes.
    static constexpr size_t kValueLimitBytes = 1023;
    // A settings file holds a few KiB; one the size of this holds thousands
    // of accounts. Beyond it a file is set aside rather than read at every start.
    static constexpr size_t kMaxFileBytes = 1024 * 1024;
    // Files set aside are kept for the user, a few of them: each may be
    // large, and what set them aside keeps coming back only by a fault.
    // When all are taken, the oldest goes.
    static constexpr size_t kMaxSetAsideFiles = 3;

    explicit IniFile(std::string path);

    const std::string& path() const { return m_path; }

    // The value, cut at `maxBytes`, or `defaultValue` when the file, the
    // section or the key is missing.
    std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue,
                           size_t maxBytes = kValueLimitBytes) const;
    // The value, cut at `maxBytes`, or nothing when the file, the section or
    // the key is missing.
    std::optional<std::string> find(std::string_view section, std::string_view key,
                                    size_t maxBytes = kValueLimitBytes) const;
    // Optional whitespace and sign, then decimal digits ("0x" switches to
    // hexadecimal) up to the first other character. Missing or empty values
    // give `defaultValue`; a value without digits gives 0.
    int readInt(std::string_view section, std::string_view key, int defaultValue) const;
    // Sets one key. False when the file cannot be written (for example
    // because its folder is missing) or would pass kMaxFileBytes; the file
    // is then unchanged, and `whyNot`, when given, says why in a few words
    // ("the bytes could not be written: No space left on device").
    bool writeString(std::string_view section, std::string_view key, std::string_view value,
                     std::string* whyNot = nullptr);
    // Sets several keys of one section with one rewrite of the file; all or
    // none (false when a name or value is refused or the file cannot be
    // written; `whyNot` as for writeString).
    bool writeStrings(std::string_view section, const std::vector<std::pair<std::string, std::string>>& pairs,
                      std::string* whyNot = nullptr);

private:
    std::string m_path;
};

} // namespace kxplat
