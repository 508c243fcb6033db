// The private network the tests of a dead IPv6 route run in: nothing but a
// loopback, and a host name whose first address hangs.

#include "dualstackhost.h"
#include "loopback.h"
#include "rigskip.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// Looks a host up and returns its addresses as text in the resolver's order, which the first test
// depends on. The stream hint keeps an address from coming back once per socket type. A failed
// lookup gives an empty list.
std::vector<std::string> addressesOf(const char* host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<std::string> addresses;
    if (::getaddrinfo(host, "80", &hints, &found) != 0)
        return addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        // The address lies at a different place in the IPv4 and IPv6 structures, so the family
        // decides the cast.
        const void* raw = entry->ai_family == AF_INET6
                              ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(entry->ai_addr)->sin6_addr)
                              : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr);
        addresses.emplace_back(inet_ntop(entry->ai_family, raw, text, sizeof text));
    }
    ::freeaddrinfo(found);
    return addresses;
}

// SetUp() runs before each test, as all of them rely on the private network's names and routes.
class PrivateNetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!testsupport::inPrivateNetwork(&why))
            VELVANE_RIG_UNAVAILABLE(why);
    }
};

TEST_F(PrivateNetworkTest, HostNameGivesTheDeadIpv6AddressFirstThenLoopback)
{
    // Comparing whole vectors checks order and number: a swapped or additional address fails.
    EXPECT_EQ(addressesOf(testsupport::kDualStackHost),
              (std::vector<std::string>{testsupport::kDeadIpv6Address, "127.0.0.1"}));
}

TEST_F(PrivateNetworkTest, LookupOfConfiguredFamiliesFindsBoth)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With this flag the resolver leaves out a family the system has no address for, so finding
    // both shows that both are configured.
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    ASSERT_EQ(::getaddrinfo(testsupport::kDualStackHost, "80", &hints, &found), 0);
    bool ipv4 = false;
    bool ipv6 = false;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        ipv4 = ipv4 || entry->ai_family == AF_INET;
        ipv6 = ipv6 || entry->ai_family == AF_INET6;
    }
    ::freeaddrinfo(found);
    EXPECT_TRUE(ipv4);
    EXPECT_TRUE(ipv6);
}

TEST_F(PrivateNetworkTest, HangingPortTakesNoConnectWhileLoopbackAnswersOnTheSamePort)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The kernel completes connections into the backlog, so the client below connects without an
    // accept.
    const int port = testsupport::listenOnLoopback(listener, 8);
    ASSERT_NE(port, 0);
    {
        // The scope ends the hanging port before the listener closes.
        testsupport::HangingIpv6Port hanging(port);
        EXPECT_TRUE(hanging.isHanging());
        const int client = testsupport::connectToLoopback(port);
        EXPECT_GE(client, 0);
        if (client >= 0)
            ::close(client);
    }
    ::close(listener);
}

TEST_F(PrivateNetworkTest, NoHostBeyondLoopbackIsReachable)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in outside{};
    outside.sin_family = AF_INET;
    outside.sin_port = htons(80);
    // From a range reserved for documentation, so no real host is meant.
    inet_pton(AF_INET, "192.0.2.1", &outside.sin_addr);
    EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&outside), sizeof outside), 0);
    // This error means there is no route at all; a refusal or a timeout would mean that one
    // exists.
    EXPECT_EQ(errno, ENETUNREACH);
    ::close(fd);
}

} // namespace
