/*
 * Joins the value's full byte count with at most its first four bytes, so a longer value is never
 * logged whole.
 */
#include "rejectedvalue.h"

#include <cstdio>

namespace protocol {

std::string rejectedValueForLog(const std::string& value)
{
    constexpr size_t kShownBytes = 4;
    std::string shown;
    for (const char c : value.substr(0, kShownBytes)) {
        const auto byte = static_cast<unsigned char>(c);
        // Quotes and backslashes are escaped too, so a"b shows as a\x22b and cannot end the quoted
        // part early.
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            shown += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    return "of " + std::to_string(value.size()) + " bytes starting \"" + shown + "\"";
}

} // namespace protocol
