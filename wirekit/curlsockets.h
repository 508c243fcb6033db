#pragma once
// The sockets that curl opens for the connections of one multi handle, so
// that a request is never sent over a kept connection on which bytes came
// that nobody asked for: curl would read them as the request's answer.
// Before each request (curl's pre-request callback) the connection's socket
// is found by its local port; a kept one that holds unread bytes is refused
// and the request goes out over a fresh connection. GUI thread only.

#include <curl/curl.h>

#include <string>
#include <vector>

namespace wirekit {

class CurlSockets {
public:
    CurlSockets() = default;
    CurlSockets(const CurlSockets&) = delete;
    CurlSockets& operator=(const CurlSockets&) = delete;

    // Has curl open and close the sockets of `easy` here. The object must
    // outlive the multi handle's connections (curl closes them at its cleanup).
    void watch(CURL* easy);

    // A request is about to go over the connection between local port
    // `localPort` and `peerAddress`:`peerPort` (as curl's pre-request
    // callback names them): true when that connection carried a request
    // before and has unread bytes or was closed by the server meanwhile.
    bool keptConnectionIsSpoilt(int localPort, const char* peerAddress, int peerPort);

private:
    struct Socket {
        curl_socket_t fd;
        bool carried;
    };

    static curl_socket_t open(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int close(void* self, curl_socket_t fd);

    std::vector<Socket> m_sockets;
};

} // namespace wirekit
