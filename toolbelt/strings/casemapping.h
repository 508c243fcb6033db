#pragma once
// The one case mapping of Toolbelt's strings (internal): Unicode's simple,
// locale-free mapping of a single UTF-16 unit. Surrogates, and the rare
// characters whose mapping would leave the BMP, stay as they are.

namespace toolbelt::detail {

char16_t toLowerUnit(char16_t c);
char16_t toUpperUnit(char16_t c);

} // namespace toolbelt::detail
