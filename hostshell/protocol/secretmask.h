#pragma once
// Log form of a JSON body: the values of secret fields (password, tickets,
// push code) replaced by "***", at any depth.

#include <string>

namespace protocol {

// `jsonText` with every secret value masked; a text that is not JSON gives
// only its length, since nothing of it can be known to be harmless.
std::string maskSecretsForLog(const std::string& jsonText);

} // namespace protocol
