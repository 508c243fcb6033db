#pragma once
// Per-user folders: the data folder, documents and the private temporary folder.
// Folders we create are 0700; files holding user data are 0600.

#include <string>

namespace kxplat {

// $XDG_DATA_HOME, or ~/.local/share; created when missing.
std::string appDataDir();
// appDataDir()/kx/zolive (not created).
std::string dataFolder();
// XDG_DOCUMENTS_DIR from user-dirs.dirs, else ~/Documents (not created);
// empty when no home folder is known.
std::string documentsDir();
// The per-user "kx" folder under $TMPDIR (default /tmp), created 0700 and
// checked to be a real folder owned by us and closed to others. When a "kx"
// that is not ours is in the way, "kx-<uid>" is used instead. Empty when
// neither can be had.
std::string privateTempDir();

// Creates `path` and its missing parents with mode 0700. True when it exists
// as a folder afterwards.
bool makePrivateDirs(const std::string& path);

// True when `path` is a folder, not a link, owned by this user, with no access
// for group or others.
bool isPrivateDir(const std::string& path);

// The user's home folder ($HOME, else the password database).
std::string homeDir();

} // namespace kxplat
