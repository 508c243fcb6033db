/*
 * Sets up a folder where saving config.ini can be made to fail and then work again. The
 * constructor prepares the folder and sets m_ready, inflict() brings on the fault chosen there,
 * and makeRoom() undoes it, so the calls go in that order and the pair can be repeated. Failed
 * steps leave their reason in m_error.
 */
#include "savefault.h"

#include "dualstackhost.h"
#include "inifile.h"
#include "tempdir.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace castkittest {

namespace {

// A few pages: the settings files fit, a filler takes the rest.
const char* const kDiskOptions = "size=65536,mode=0700";
// As measured on a user's file: what is left below the bound is less than
// a longer folder name needs.
constexpr size_t kRoomLeftBytes = 20;
// Marks the padding line: inflict() writes it and makeRoom() searches for it, so both must use the
// same text.
const char* const kPaddingStart = "; padding";

std::string configFile(const std::string& folder) { return folder + "/config.ini"; }
std::string fillerFile(const std::string& folder) { return folder + "/filler"; }

} // namespace

// The test suite uses these as parameter names, which googletest limits to letters, digits and
// underscores.
const char* saveFaultName(SaveFault fault)
{
    switch (fault) {
    case SaveFault::FileAtItsBound: return "FileAtItsBound";
    case SaveFault::FullDisk: return "FullDisk";
    case SaveFault::ReadOnlyFolder: return "ReadOnlyFolder";
    }
    return "?";
}

// The save test searches the log for these texts; the two disk ones are the system's wording for
// ENOSPC and EROFS.
const char* saveFaultReason(SaveFault fault)
{
    switch (fault) {
    case SaveFault::FileAtItsBound: return "bytes, more than 1048576";
    case SaveFault::FullDisk: return "No space left on device";
    case SaveFault::ReadOnlyFolder: return "Read-only file system";
    }
    return "?";
}

ScopedSaveFault::ScopedSaveFault(SaveFault fault, std::string configureFolder)
    : m_fault(fault), m_folder(std::move(configureFolder))
{
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (fault == SaveFault::FileAtItsBound) {
        std::filesystem::remove(configFile(m_folder), error);
        // No mount is made here, so m_mounted stays false and the destructor leaves the folder
        // alone.
        m_ready = true;
        return;
    }
    // Outside the test's own mount namespace the disk would be the machine's.
    if (!testsupport::inPrivateNetwork(&m_error))
        return;
    if (::mount("velvane-settings", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, kDiskOptions) != 0) {
        fail("no disk can be mounted over " + m_folder);
        return;
    }
    m_mounted = true;
    m_ready = true;
}

ScopedSaveFault::~ScopedSaveFault()
{
    // MNT_DETACH takes the mount out of the folder tree even while a file on it is still open.
    if (m_mounted)
        ::umount2(m_folder.c_str(), MNT_DETACH);
}

bool ScopedSaveFault::fail(const std::string& what)
{
    // Always returns false, so callers can write "succeeded || fail(...)".
    m_error = what + ": " + std::strerror(errno);
    return false;
}

bool ScopedSaveFault::inflict()
{
    switch (m_fault) {
    case SaveFault::FileAtItsBound: {
        std::string content = testsupport::readFile(configFile(m_folder));
        const size_t target = kxplat::IniFile::kMaxFileBytes - kRoomLeftBytes;
        const size_t line = std::strlen(kPaddingStart) + 1;
        if (content.size() + line > target) {
            m_error = "config.ini is already too large to pad";
            return false;
        }
        // Fills up to exactly target: with 500 bytes of content and a line of 10 (nine for the
        // marker, one for the newline), target - 510 semicolons are added.
        content += kPaddingStart + std::string(target - content.size() - line, ';') + "\n";
        testsupport::writeFile(configFile(m_folder), content);
        return true;
    }
    case SaveFault::FullDisk: {
        const int fd = ::open(fillerFile(m_folder).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return fail("no filler file");
        const std::string block(4096, 'x');
        ssize_t written = 0;
        // A short write still counts as progress; the loop ends once nothing more can be written.
        while ((written = ::write(fd, block.data(), block.size())) > 0) {
        }
        // close() may change errno, which both the ENOSPC check and fail() need.
        const int why = errno;
        ::close(fd);
        errno = why;
        return why == ENOSPC || fail("the disk did not fill up");
    }
    case SaveFault::ReadOnlyFolder:
        // With MS_BIND the remount changes this mount's flags only, so the files on it stay.
        return ::mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0 ||
               fail("the disk cannot be made read-only");
    }
    return false;
}

bool ScopedSaveFault::makeRoom()
{
    switch (m_fault) {
    case SaveFault::FileAtItsBound: {
        std::string content = testsupport::readFile(configFile(m_folder));
        const size_t at = content.find(kPaddingStart);
        if (at == std::string::npos) {
            m_error = "config.ini holds no padding";
            return false;
        }
        // Erases through the newline: padding at 500 with its newline at 520 is 21 bytes. Without
        // a newline the count wraps to a huge value and erase() stops at the end.
        content.erase(at, content.find('\n', at) + 1 - at);
        testsupport::writeFile(configFile(m_folder), content);
        return true;
    }
    case SaveFault::FullDisk:
        return ::unlink(fillerFile(m_folder).c_str()) == 0 || fail("the filler cannot be removed");
    case SaveFault::ReadOnlyFolder:
        // Leaving out MS_RDONLY is what clears the read-only flag.
        return ::mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr) == 0 ||
               fail("the disk cannot be made writable");
    }
    return false;
}

} // namespace castkittest
