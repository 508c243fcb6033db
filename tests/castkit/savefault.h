#pragma once
// The ways a settings save misses the disk, for tests of what the user is
// told and what is kept: config.ini 20 bytes under its bound, the configure
// folder on a full disk, or on a read-only one. Each disk is a small tmpfs
// mounted over the folder in the test's own mount namespace
// (velvane_test(... PRIVATE_NETWORK)), so nothing outside the test sees it;
// it goes at the end of the scope.

#include <string>

namespace castkittest {

enum class SaveFault { FileAtItsBound, FullDisk, ReadOnlyFolder };

const char* saveFaultName(SaveFault fault);
// What the log gives as the reason a save missed the disk.
const char* saveFaultReason(SaveFault fault);

class ScopedSaveFault {
public:
    // `configureFolder`: the data folder's configure folder, made when
    // missing. A disk is mounted over it at once, hiding what it held;
    // with the file at its bound, the folder's config.ini is removed, so
    // that every fault starts from no file.
    ScopedSaveFault(SaveFault fault, std::string configureFolder);
    ~ScopedSaveFault();
    ScopedSaveFault(const ScopedSaveFault&) = delete;
    ScopedSaveFault& operator=(const ScopedSaveFault&) = delete;

    // False when the disk could not be made; lastError() says why.
    bool isReady() const { return m_ready; }
    const std::string& lastError() const { return m_error; }

    // From now on a write of config.ini that adds more than a few bytes
    // (the file at its bound) or any write (the disks) misses the disk;
    // what the file holds stays.
    bool inflict();
    // Room is made as a user would: the padding taken out of the file, the
    // filler deleted, the folder made writable again.
    bool makeRoom();

private:
    bool fail(const std::string& what);

    SaveFault m_fault;
    std::string m_folder;
    bool m_mounted = false;
    bool m_ready = false;
    std::string m_error;
};

} // namespace castkittest
