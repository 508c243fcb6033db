#pragma once
// How a log line shows a setting of the install folder's config.ini that was
// refused: its length and first characters only, since a damaged line may
// have swallowed the next key and its secret.

#include <string>

namespace protocol {

// "of 32 bytes starting "http"", with bytes outside printable ASCII escaped.
std::string rejectedValueForLog(const std::string& value);

} // namespace protocol
