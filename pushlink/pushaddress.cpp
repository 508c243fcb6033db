/*
 * Decides whether a push address may be opened and whether a push code is well formed, by looking
 * at the text alone, with no name lookup or connection. The address check peels the string from
 * the left: scheme, then "://", then the authority up to the path, each judged by its own small
 * helper. The helpers work on views into the caller's string and keep no state between calls. A
 * failed step leaves the result not accepted, with the scheme still filled in for the log.
 */
#include "pushaddress.h"

#include "pushlinktuning.h"

extern "C" {
#include <libavformat/avio.h>
}

#include <algorithm>
#include <cctype>

namespace {

using pushlink::tuning::kMaxPushAddressBytes;
using pushlink::tuning::kMaxPushCodeBytes;
using pushlink::tuning::kMaxShownSchemeBytes;

constexpr std::string_view kSchemeEnd = "://";
constexpr unsigned kMaxPort = 65535;

// Bytes above 0x7E fail whether char is signed (negative, so below the blank) or unsigned, so
// UTF-8 text is refused too.
bool isPrintable(char c)
{
    return c > ' ' && c < 0x7F;
}

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    // Taken as unsigned char because tolower is undefined for negative values other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The scheme before ":", when the address has one: letters first, then
// letters, digits, "+", "-", ".".
std::string_view schemeOf(std::string_view url)
{
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    const std::string_view scheme = url.substr(0, colon);
    const bool wellFormed = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
    return wellFormed ? scheme : std::string_view();
}

// The scheme for a log line: short and harmless.
std::string shownScheme(std::string_view scheme)
{
    if (scheme.empty())
        return "none";
    if (scheme.size() > kMaxShownSchemeBytes)
        return lowerCase(scheme.substr(0, kMaxShownSchemeBytes)) + "...";
    return lowerCase(scheme);
}

// Whether this libavformat can write the protocol.
bool avformatWrites(const char* protocol)
{
    void* opaque = nullptr;
    // The 1 asks for output protocols; opaque carries the position between calls, and a null name
    // ends the list.
    while (const char* name = avio_enum_protocols(&opaque, 1)) {
        if (std::string_view(name) == protocol)
            return true;
    }
    return false;
}

bool isHostName(std::string_view host)
{
    if (host.empty())
        return false;
    if (host.front() == '[')  // an IPv6 address
        return host.size() > 2 && host.back() == ']' &&
               std::all_of(host.begin() + 1, host.end() - 1,
                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
    return std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    });
}

bool isPort(std::string_view port)
{
    // At most five digits reach stoul, so it cannot throw; "99999" still parses and is then
    // refused by the range.
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return false;
    const unsigned value = static_cast<unsigned>(std::stoul(std::string(port)));
    return value > 0 && value <= kMaxPort;
}

// "host", "host:port", "[v6]" or "[v6]:port"; no user info.
bool isAuthority(std::string_view authority)
{
    size_t portColon = std::string_view::npos;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return false;
            portColon = close + 1;
        }
    } else {
        // The first colon splits, so "user:pw@host" leaves "pw@host" as the port and is refused,
        // and a bare "::1" leaves an empty host.
        portColon = authority.find(':');
    }
    if (portColon == std::string_view::npos)
        return isHostName(authority);
    return isHostName(authority.substr(0, portColon)) && isPort(authority.substr(portColon + 1));
}

} // namespace

PushAddressCheck checkPushAddress(std::string_view url)
{
    PushAddressCheck check;
    const std::string_view scheme = schemeOf(url);
    check.scheme = shownScheme(scheme);
    const std::string lower = lowerCase(scheme);
    const bool published = lower == "rtmp" || (lower == "rtmps" && avformatWrites("rtmps"));
    // The order matters: an empty scheme stops at the first test, and a matched "://" guarantees
    // that the substr below starts within the string.
    if (!published || url.size() > kMaxPushAddressBytes ||
        url.substr(scheme.size(), kSchemeEnd.size()) != kSchemeEnd ||
        !std::all_of(url.begin(), url.end(), isPrintable))
        return check;
    const std::string_view rest = url.substr(scheme.size() + kSchemeEnd.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    check.accepted = isAuthority(authority);
    return check;
}

bool isSoundPushCode(std::string_view code)
{
    // An empty code passes, since all_of holds for an empty range.
    return code.size() <= kMaxPushCodeBytes && std::all_of(code.begin(), code.end(), isPrintable);
}
