/*
 * Converts between UTF-16 or wide text and the process's 8-bit charset. Each conversion asks
 * ansiCharset(), which is settled once; UTF-8, or a charset iconv cannot open, goes to the
 * unicode.h helpers. The others loop over iconv with a small stack buffer, and errno decides
 * whether to continue, substitute or stop.
 */
#include "ansicodepage.h"

#include "unicode.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kxplat {

namespace {

std::string localeCharset()
{
    locale_t loc = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc)
        return "UTF-8";
    // Copied before freelocale, since the text may belong to the locale object.
    std::string name = ::nl_langinfo_l(CODESET, loc);
    ::freelocale(loc);
    // The C locale reports ASCII; treat it as UTF-8 so nothing is lost.
    if (name.empty() || name == "ANSI_X3.4-1968")
        name = "UTF-8";
    return name;
}

// Owns one iconv descriptor. A failed iconv_open yields (iconv_t)-1, so callers test isValid()
// before get(). Copies are barred because both would close the same descriptor.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(::iconv_open(to, from)) {}
    ~Iconv()
    {
        if (isValid())
            ::iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool isValid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

bool isUtf8Charset(const std::string& name)
{
    return name == "UTF-8" || name == "utf-8" || name == "UTF8" || name == "utf8";
}

} // namespace

std::string ansiCharset()
{
    // Evaluated on the first call only, so later changes to the environment have no effect.
    static const std::string charset = [] {
        const char* forced = std::getenv("VELVANE_ANSI_CHARSET");
        return (forced && *forced) ? std::string(forced) : localeCharset();
    }();
    return charset;
}

std::string utf16ToAnsi(std::u16string_view text)
{
    const std::string charset = ansiCharset();
    if (isUtf8Charset(charset))
        return utf16ToUtf8(text);
    Iconv cd(charset.c_str(), "UTF-16LE");
    if (!cd.isValid())
        return utf16ToUtf8(text);

    std::string out;
    out.reserve(text.size() * 2);
    char buffer[256];
    auto* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    size_t inLeft = text.size() * sizeof(char16_t);
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t r = ::iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        // Kept before the result is tested, since a failing call may have converted part of the
        // input. In a one-byte charset, 300 ASCII characters fill the 256 bytes, stop with E2BIG
        // and 88 input bytes left, and the next round adds 44.
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // Unmappable or broken: one "?" for the character (a surrogate pair
        // counts as one character).
        const auto unit = *reinterpret_cast<const char16_t*>(in);
        // inLeft counts bytes: a high surrogate in last place has 2 left and is skipped alone.
        const size_t skip = (unit >= 0xD800 && unit <= 0xDBFF && inLeft >= 4) ? 4 : 2;
        in += std::min(skip, inLeft);
        inLeft -= std::min(skip, inLeft);
        out += '?';
    }
    return out;
}

std::u16string ansiToUtf16(std::string_view bytes)
{
    const std::string charset = ansiCharset();
    if (isUtf8Charset(charset))
        return utf8ToUtf16(bytes);
    Iconv cd("UTF-16LE", charset.c_str());
    if (!cd.isValid())
        return utf8ToUtf16(bytes);

    std::u16string out;
    out.reserve(bytes.size());
    char16_t buffer[128];
    auto* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        auto* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        const size_t r = ::iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - reinterpret_cast<char*>(buffer)) / sizeof(char16_t));
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // Gives up one byte only, so decoding resumes right behind it.
        ++in;
        --inLeft;
        out += static_cast<char16_t>(0xFFFD);
    }
    return out;
}

std::string wideToAnsi(std::wstring_view text)
{
    return utf16ToAnsi(wideToUtf16(text));
}

std::wstring ansiToWide(std::string_view bytes)
{
    return utf16ToWide(ansiToUtf16(bytes));
}

std::u16string ansiToUtf16Strict(std::string_view bytes, size_t* validBytes)
{
    const std::string charset = ansiCharset();
    Iconv cd("UTF-16LE", charset.c_str());
    if (isUtf8Charset(charset) || !cd.isValid())
        return utf8ToUtf16Strict(bytes, validBytes);

    std::u16string out;
    out.reserve(bytes.size());
    char16_t buffer[128];
    auto* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        auto* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        const size_t r = ::iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - reinterpret_cast<char*>(buffer)) / sizeof(char16_t));
        // Stops at the first byte that does not decode (EILSEQ) or at a
        // sequence cut off by the end (EINVAL).
        if (r != static_cast<size_t>(-1) || errno != E2BIG)
            break;
    }
    // iconv leaves the input at the start of the sequence it could not convert: two good bytes and
    // a lone lead byte give 3 - 1 = 2.
    if (validBytes)
        *validBytes = bytes.size() - inLeft;
    return out;
}

} // namespace kxplat
