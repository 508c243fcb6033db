#pragma once
// A host name with a dead IPv6 route, for tests run in the private network of
// privatenetwork.sh (velvane_test(... PRIVATE_NETWORK)): kDualStackHost
// resolves first to kDeadIpv6Address, on loopback, then to 127.0.0.1. A
// HangingIpv6Port makes connects to kDeadIpv6Address on one port hang, as on
// a route where packets vanish, while a server of the test answers on
// 127.0.0.1 on the same port; a port it does not cover refuses at once.
//
//     if (!testsupport::inPrivateNetwork(&why)) VELVANE_RIG_UNAVAILABLE(why);  // rigskip.h
//     testsupport::HangingIpv6Port hang(server.port());
//     ASSERT_TRUE(hang.isHanging());
//     client.get("http://dualstack.test:" + std::to_string(server.port()) + "/");

#include <string>

namespace testsupport {

constexpr const char* kDualStackHost = "dualstack.test";
constexpr const char* kDeadIpv6Address = "fd00:dead::1";

// True inside the private network; else false, and `whyNot` says why.
bool inPrivateNetwork(std::string* whyNot = nullptr);

// A listener on [kDeadIpv6Address]:port whose accept queue is full, so the
// kernel drops every further SYN and a connect waits for its own time-out.
class HangingIpv6Port {
public:
    explicit HangingIpv6Port(int port);
    ~HangingIpv6Port();
    HangingIpv6Port(const HangingIpv6Port&) = delete;
    HangingIpv6Port& operator=(const HangingIpv6Port&) = delete;

    // True once a probe's connect was seen to hang.
    bool isHanging() const { return m_hanging; }

private:
    int m_listener = -1;
    int m_filler = -1;
    bool m_hanging = false;
};

} // namespace testsupport
