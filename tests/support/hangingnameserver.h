#pragma once
// A name server that never answers, for tests run in the private network of
// privatenetwork.sh (velvane_test(... PRIVATE_NETWORK)): while the object
// lives, the system resolver asks only it (a resolv.conf naming it is
// mounted over /etc/resolv.conf, in the test's own mount namespace), so a
// lookup of any name that /etc/hosts does not hold hangs for the resolver's
// own time-out (kHangingLookupSeconds), as behind a dead DNS server.
//
//     if (!testsupport::inPrivateNetwork(&why)) VELVANE_RIG_UNAVAILABLE(why);  // rigskip.h
//     testsupport::HangingNameServer dns;
//     ASSERT_TRUE(dns.isHanging()) << dns.lastError();

#include "bindmount.h"
#include "tempdir.h"

#include <memory>
#include <string>

namespace testsupport {

// How long the resolver waits for an answer before it gives up (one try).
constexpr int kHangingLookupSeconds = 10;

class HangingNameServer {
public:
    HangingNameServer();
    ~HangingNameServer();
    HangingNameServer(const HangingNameServer&) = delete;
    HangingNameServer& operator=(const HangingNameServer&) = delete;

    bool isHanging() const { return m_config && m_config->isMounted(); }
    const std::string& lastError() const { return m_config ? m_config->lastError() : m_error; }

private:
    TempDir m_dir;
    int m_socket = -1;
    std::unique_ptr<ScopedBindMount> m_config;
    std::string m_error;
};

} // namespace testsupport
