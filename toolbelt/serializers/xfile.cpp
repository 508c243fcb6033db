/*
 * Wraps one POSIX file descriptor in an object that opens, reads, writes, seeks and closes it.
 * Open() turns mode and disposition into open() flags, and the other operations test for an open
 * file first. The text writers convert or check their input and then go through Write(), which
 * retries interrupted calls and records that the file was changed. Paths and wide text become
 * UTF-8 before they reach the system.
 */
#include "xfile.h"

#include "logger.h"
#include "tuning.h"
#include "unicode.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// New files are private to the user, as every file the system keeps is.
constexpr mode_t kNewFileMode = 0600;

// Leaves *flags untouched on failure. A mode with neither read nor write set opens the file for
// reading.
bool openFlags(uint32_t mode, uint32_t disposition, int* flags)
{
    const bool read = (mode & XFile::ModeRead) != 0;
    const bool write = (mode & XFile::ModeWrite) != 0;
    int f = O_CLOEXEC | (write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY);
    switch (disposition) {
    case XFile::CreateNew:
        // O_EXCL makes open() fail when the file already exists.
        f |= O_CREAT | O_EXCL;
        break;
    case XFile::CreateAlways:
        f |= O_CREAT | O_TRUNC;
        break;
    case XFile::OpenExisting:
        break;
    case XFile::OpenAlways:
        f |= O_CREAT;
        break;
    case XFile::TruncateExisting:
        if (!write)
            return false;  // truncating needs write access
        f |= O_TRUNC;
        break;
    default:
        return false;
    }
    *flags = f;
    return true;
}

} // namespace

XFile::XFile(const std::wstring& path, uint32_t mode, uint32_t disposition)
{
    Open(path, mode, disposition);
}

XFile::~XFile()
{
    Close();
}

int XFile::Open(const std::wstring& path, uint32_t mode, uint32_t disposition)
{
    // The old file is closed before the arguments are checked, so a refused call also leaves the
    // object without a file.
    Close();
    m_modified = false;
    int flags = 0;
    if (!openFlags(mode, disposition, &flags)) {
        logWarning("XFile::Open bad mode or disposition, mode = %u, disposition = %u", mode, disposition);
        return 0;
    }
    const std::string file = kxplat::wideToUtf8(path);
    int fd;
    do {
        fd = ::open(file.c_str(), flags, kNewFileMode);
    } while (fd < 0 && errno == EINTR);
    m_fd = fd;
    return IsOpen();
}

// Returns kReadFailed only for a null buffer. The end of the file or a read error gives the bytes
// read so far, which may be 0.
uint32_t XFile::Read(void* buffer, uint32_t size)
{
    if (!buffer)
        return kReadFailed;
    if (!IsOpen())
        return 0;
    auto* out = static_cast<char*>(buffer);
    uint32_t done = 0;
    // One read() may deliver less than asked, so the loop goes on until the buffer is full: 100
    // bytes may arrive as 60 and 40.
    while (done < size) {
        const ssize_t n = ::read(m_fd, out + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += uint32_t(n);
    }
    return done;
}

uint32_t XFile::Write(const void* data, uint32_t size)
{
    if (!IsOpen() || !data)
        return 0;
    const auto* in = static_cast<const char*>(data);
    uint32_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, in + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += uint32_t(n);
    }
    // Even a partial write has changed the file, so it counts as modified.
    if (done > 0)
        m_modified = true;
    return done;
}

int XFile::WriteStr(const std::wstring& text)
{
    if (!IsOpen() || text.empty())
        return 0;
    const std::string utf8 = kxplat::wideToUtf8(text);
    // The limit applies to the UTF-8 bytes, not the characters, and longer text is refused before
    // anything is written. WriteAsUTF8() allows up to UINT32_MAX bytes.
    if (utf8.size() > toolbelt::tuning::kFileWriteStrBufferBytes)
        return 0;
    return Write(utf8.data(), uint32_t(utf8.size())) == utf8.size();
}

int XFile::WriteStr(const std::string& bytes)
{
    if (!IsOpen() || bytes.empty() || bytes.size() > UINT32_MAX)
        return 0;
    // Succeeds only when every byte was written; after a 0, part of the data may already be in the
    // file.
    return Write(bytes.data(), uint32_t(bytes.size())) == bytes.size();
}

int XFile::WriteAsUTF8(const std::wstring& text)
{
    if (!IsOpen() || text.empty())
        return 0;
    const std::string utf8 = kxplat::wideToUtf8(text);
    if (utf8.size() > UINT32_MAX)
        return 0;
    return Write(utf8.data(), uint32_t(utf8.size())) == utf8.size();
}

int XFile::FlushFileBuffers()
{
    return IsOpen() && ::fsync(m_fd) == 0;
}

uint64_t XFile::GetFileSize() const
{
    struct stat st {};
    if (!IsOpen() || ::fstat(m_fd, &st) != 0)
        return 0;
    return uint64_t(st.st_size);
}

uint64_t XFile::GetPos() const
{
    if (!IsOpen())
        return 0;
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    return pos < 0 ? 0 : uint64_t(pos);
}

uint64_t XFile::SetPos(int64_t offset, uint32_t origin)
{
    if (!IsOpen())
        return kInvalidPos;
    // An origin other than FromBegin and FromEnd counts from the current position.
    const int whence = origin == FromBegin ? SEEK_SET : origin == FromEnd ? SEEK_END : SEEK_CUR;
    const off_t pos = ::lseek(m_fd, off_t(offset), whence);
    return pos < 0 ? kInvalidPos : uint64_t(pos);
}

int XFile::SetFileSize(uint32_t size)
{
    if (!IsOpen())
        return 0;
    // Leaves the position at the new end. Growing the file adds zero bytes.
    return ::lseek(m_fd, off_t(size), SEEK_SET) >= 0 && ::ftruncate(m_fd, off_t(size)) == 0;
}

void XFile::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Marks the file as closed, so a second Close(), such as the destructor's, does nothing.
        m_fd = -1;
    }
}
