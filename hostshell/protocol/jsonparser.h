#pragma once
// The one-pass JSON reader that builds a tree while it reads.

#include "jsonnode.h"

#include <string>

// Parses one complete document whose root is an Object or an Array, followed
// by nothing but whitespace. The tree, or none when the text is not such a
// document (no partial tree is kept). A token where the grammar allows none
// writes one diagnostic line to the standard error stream, with the line
// it stands on (CR LF, LF and a lone CR each end a line); given `error`,
// the reason for any failure goes there instead.
[[nodiscard]] JsonTree jsonParse(const char* text, std::string* error = nullptr);
