/*
 * Works out the user's folders from the environment, falls back to the password database and fixed
 * defaults, and creates missing folders with mode 0700. An empty string means that no folder was
 * found, so it must be tested before a name is joined to it. makePrivateDirs() accepts an existing
 * folder whatever its mode; privateTempDir() is stricter and relies on isPrivateDir().
 */
#include "userfolders.h"

#include "paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace kxplat {

namespace {

std::string envPath(const char* name)
{
    const char* value = std::getenv(name);
    // XDG variables must hold absolute paths; anything else is ignored.
    if (value && value[0] == '/')
        return value;
    return {};
}

// Expands "$HOME/..." and quotes in a user-dirs.dirs value.
std::string parseUserDirValue(std::string value, const std::string& home)
{
    // Quotes go first, so that $HOME is then at the front: with home /home/u, "$HOME/Docs" in
    // quotes becomes /home/u/Docs.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    static const std::string homeVar = "$HOME";
    if (value.compare(0, homeVar.size(), homeVar) == 0)
        value = home + value.substr(homeVar.size());
    if (value.empty() || value.front() != '/')
        return {};
    return value;
}

} // namespace

std::string homeDir()
{
    std::string home = envPath("HOME");
    if (!home.empty())
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

// Recurses to the nearest existing ancestor, then creates each level on the way back.
bool makePrivateDirs(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string parent = dirOfPath(path);
    if (!parent.empty() && parent != path && !makePrivateDirs(parent))
        return false;
    // EEXIST is no failure, since another process may have made the folder after the first stat();
    // the last stat() confirms that it is a folder.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isPrivateDir(const std::string& path)
{
    struct stat st {};
    // lstat() looks at a link itself, so a link to a private folder fails. Mode 0700 passes, while
    // 0750 leaves 0050 under the mask and fails.
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

std::string appDataDir()
{
    std::string dir = envPath("XDG_DATA_HOME");
    if (dir.empty()) {
        const std::string home = homeDir();
        if (home.empty())
            return {};
        dir = joinPath(home, ".local/share");
    }
    makePrivateDirs(dir);
    return dir;
}

std::string dataFolder()
{
    const std::string base = appDataDir();
    return base.empty() ? std::string() : joinPath(base, "kx/zolive");
}

std::string documentsDir()
{
    const std::string home = homeDir();
    if (home.empty())
        return {};
    std::string config = envPath("XDG_CONFIG_HOME");
    if (config.empty())
        config = joinPath(home, ".config");
    std::ifstream dirs(joinPath(config, "user-dirs.dirs"));
    std::string line;
    static const std::string key = "XDG_DOCUMENTS_DIR=";
    // The first usable entry wins. A missing file ends the loop at once and leaves the default.
    while (std::getline(dirs, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        const std::string value = parseUserDirValue(line.substr(key.size()), home);
        if (!value.empty())
            return value;
    }
    return joinPath(home, "Documents");
}

std::string privateTempDir()
{
    std::string tmp = envPath("TMPDIR");
    if (tmp.empty())
        tmp = "/tmp";
    for (const std::string& name : {std::string("kx"), "kx-" + std::to_string(::getuid())}) {
        const std::string dir = joinPath(tmp, name);
        // A folder left by an earlier run gives EEXIST, so the check below decides whether it can
        // be used.
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            continue;
        if (isPrivateDir(dir))
            return dir;
    }
    return {};
}

} // namespace kxplat
