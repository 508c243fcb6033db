#pragma once
// String escaping as the platform expects it, and the reverse.

#include <string>
#include <string_view>

// backslash, quote and solidus get a backslash; 0x08, 0x0C, 0x0A, 0x0D,
// 0x09 become \b \f \n \r \t; other bytes below 0x20 become \u00xx (lower-
// case hex); every other byte, 0x80 and above included, stays as it is.
std::string jsonEscape(std::string_view utf8);

// Resolves the escapes of a stored string text into UTF-8: \uXXXX gives its
// UTF-8 form, a high surrogate joins the \u escape right after it, and an
// unknown escape drops both characters. A high surrogate with no \u escape
// after it gives U+FFFD; nothing past the end of the text is read.
std::string jsonUnescape(std::string_view text);
