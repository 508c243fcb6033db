#pragma once
// The owner of one open file, with string writing. Failures come back as
// counts and truth values, never as exceptions.

#include "toolbelt_global.h"

#include <cstdint>
#include <string>

class TOOLBELT_EXPORT XFile {
public:
    // Bits of the open mode. Sharing is accepted and ignored: files here have
    // no mandatory sharing rules.
    enum Mode : uint32_t { ModeRead = 1, ModeWrite = 2, ModeShare = 4 };
    // What Open does when the file exists or not.
    enum Disposition : uint32_t {
        CreateNew = 1,         // create; fail when it exists
        CreateAlways = 2,      // create or truncate
        OpenExisting = 3,      // open; fail when it is missing
        OpenAlways = 4,        // open or create
        TruncateExisting = 5,  // open and truncate; fail when it is missing
    };
    // SetPos origins; any other value counts from the current position.
    enum Origin : uint32_t { FromBegin = 1, FromCurrent = 2, FromEnd = 3 };

    static constexpr uint32_t kReadFailed = 0xFFFFFFFF;
    static constexpr uint64_t kInvalidPos = ~uint64_t(0);

    XFile() = default;
    XFile(const std::wstring& path, uint32_t mode, uint32_t disposition);
    ~XFile();
    XFile(const XFile&) = delete;
    XFile& operator=(const XFile&) = delete;

    // Closes a file held before. True when the file is open.
    int Open(const std::wstring& path, uint32_t mode, uint32_t disposition);
    int IsOpen() const { return m_fd >= 0; }
    // True once a write has stored bytes since Open.
    bool IsModified() const { return m_modified; }

    // The bytes read, fewer at the end of the file; kReadFailed for a null buffer.
    uint32_t Read(void* buffer, uint32_t size);
    // The bytes written.
    uint32_t Write(const void* data, uint32_t size);
    // The text in UTF-8, at most 4095 bytes of it; false on a closed file, an
    // empty text, a longer text (nothing is written then) or a short write.
    int WriteStr(const std::wstring& text);
    // The bytes as they are; false on a closed file, an empty text or a short write.
    int WriteStr(const std::string& bytes);
    // The text in UTF-8, any length.
    int WriteAsUTF8(const std::wstring& text);
    int FlushFileBuffers();

    uint64_t GetFileSize() const;
    // The file position (0 while closed).
    uint64_t GetPos() const;
    // The new position, kInvalidPos when the seek fails.
    uint64_t SetPos(int64_t offset, uint32_t origin);
    // Cuts or extends the file to `size` bytes and moves there.
    int SetFileSize(uint32_t size);
    void Close();

private:
    int m_fd = -1;  // owned: closed by Close, Open and the destructor
    bool m_modified = false;
};
