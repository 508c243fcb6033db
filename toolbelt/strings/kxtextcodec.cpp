/*
 * Picks the converter that matches m_encoding, measures the input itself when len is negative, and
 * copies the converted units with their explicit count into a new KxString or KxByteArray.
 */
#include "kxtextcodec.h"

#include "ansicodepage.h"
#include "blockstorage.h"
#include "unicode.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int kUtf8CodePage = 65001;
constexpr int kAnsiCodePage = 0;

using StringBlocks = toolbelt::detail::SharedBlocks<KxString, char16_t>;
using ByteBlocks = toolbelt::detail::SharedBlocks<KxByteArray, char>;

} // namespace

int KxTextCodec::codepage() const
{
    switch (m_encoding) {
    case UTF8:
        return kUtf8CodePage;
    case ANSI:
        return kAnsiCodePage;
    }
    return -1;
}

KxString KxTextCodec::toUnicode(const char* s, int len, int*) const
{
    // Rejecting unknown encodings first lets the choice below treat anything but UTF8 as ANSI.
    if (codepage() < 0 || len == 0 || !s)
        return KxString();
    // strlen() leaves out the terminator, so "ab" with len -1 becomes 3 bytes.
    const size_t bytes = len < 0 ? std::strlen(s) + 1 : size_t(len);
    const std::string_view in(s, bytes);
    const std::u16string units = m_encoding == UTF8 ? kxplat::utf8ToUtf16Strict(in) : kxplat::ansiToUtf16Strict(in);
    // The explicit count keeps 0 units inside the result, where the pointer-only constructor would
    // stop.
    return KxString(units.data(), StringBlocks::checked(int64_t(units.size())));
}

KxByteArray KxTextCodec::fromUnicode(const char16_t* s, int len) const
{
    if (codepage() < 0 || len == 0 || !s)
        return KxByteArray();
    const size_t units = len < 0 ? std::char_traits<char16_t>::length(s) + 1 : size_t(len);
    const std::u16string_view in(s, units);
    const std::string out = m_encoding == UTF8 ? kxplat::utf16ToUtf8(in) : kxplat::utf16ToAnsi(in);
    return KxByteArray(out.data(), ByteBlocks::checked(int64_t(out.size())));
}
