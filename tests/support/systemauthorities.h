#pragma once
// The system's certificate authorities for a test run in the private network
// of privatenetwork.sh (velvane_test(... PRIVATE_NETWORK)), whose mount
// namespace is its own: while the object lives, the system's certificate
// folder (/etc/ssl/certs) holds only the given authorities, filed under
// their hashes as OpenSSL looks them up (openssl rehash). What a client
// trusts without being told shows there.

#include "bindmount.h"
#include "tempdir.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class ScopedSystemAuthorities {
public:
    // Each authority's certificate in PEM.
    explicit ScopedSystemAuthorities(const std::vector<std::string>& certificatePems);
    ~ScopedSystemAuthorities();
    ScopedSystemAuthorities(const ScopedSystemAuthorities&) = delete;
    ScopedSystemAuthorities& operator=(const ScopedSystemAuthorities&) = delete;

    bool isInPlace() const { return m_folder && m_folder->isMounted(); }
    const std::string& lastError() const { return m_folder ? m_folder->lastError() : m_error; }

private:
    TempDir m_dir;
    std::unique_ptr<ScopedBindMount> m_folder;
    std::string m_error;
};

} // namespace testsupport
