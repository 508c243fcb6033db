#pragma once
// The push address and code come in the platform's reply. libavformat would
// open whatever they name (write a file, a pipe, a raw TCP stream), so only
// an RTMP publish to a host is let through to it: "rtmp://host[:port]/...",
// and "rtmps://" where this libavformat publishes over TLS.

#include <string>
#include <string_view>

struct PushAddressCheck {
    bool accepted = false;
    // The address's scheme as a log line may show it: lower case, at most
    // a few letters, "none" when it has no scheme; never more of the address.
    std::string scheme;
};

PushAddressCheck checkPushAddress(std::string_view url);
// A push code that may follow the address: printable, no blank, bounded.
bool isSoundPushCode(std::string_view code);
