/*
 * Implements a copy-on-write UTF-16 string on top of SharedBlocks. Text in other encodings is
 * converted once, on entry, and goes back to bytes through KxTextCodec. Sizes and positions count
 * UTF-16 units, not characters. Forward searches and replacement stop at the first 0 unit, while
 * equality of two strings, backward searches and slices use the stored size. Changes make the
 * block the string's own before writing, or build a new block and swap it in.
 */
#include "kxstring.h"

#include "ansicodepage.h"
#include "blockstorage.h"
#include "casemapping.h"
#include "kxtextcodec.h"
#include "unicode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

using Blocks = toolbelt::detail::SharedBlocks<KxString, char16_t>;
using toolbelt::detail::pointsInto;
using toolbelt::detail::toLowerUnit;
using toolbelt::detail::toUpperUnit;

// Searches read a null or empty string up to its 0 unit, so that unit has to lie exactly where the
// units start.
static_assert(offsetof(KxString::StaticData, terminator) == sizeof(KxString::Data),
              "a static block's terminator sits where the units start");

// Constant-initialised: usable before any start-up code of any library runs.
KxString::StaticData KxString::shared_null = {{1, 0, 0, 0}, 0};
KxString::StaticData KxString::shared_empty = {{1, 0, 0, 0}, 0};

namespace {

using Traits = std::char_traits<char16_t>;

// The searches see the text up to its first 0 unit, as the C library's wide
// string functions did.
int unitLength(const char16_t* s)
{
    return Blocks::checked(static_cast<int64_t>(Traits::length(s)));
}

// Index of the first `needle` in `haystack` (both up to their first 0 unit),
// -1 when none; an empty needle is found at 0.
int findText(const char16_t* haystack, const char16_t* needle)
{
    const std::u16string_view h(haystack, Traits::length(haystack));
    const std::u16string_view n(needle, Traits::length(needle));
    const size_t at = h.find(n);
    return at == std::u16string_view::npos ? -1 : int(at);
}

bool isDigit(char16_t c)
{
    // Only the ASCII digits count; digits of other scripts make a number text fail to parse.
    return c >= u'0' && c <= u'9';
}

// The value of a text of digits if it is at most `limit`.
bool parseDigits(const char16_t* s, int size, uint32_t limit, uint32_t* value)
{
    // Before each step `v` is at most `limit`, so ten times that plus a digit fits in 64 bits, and
    // an overlong text fails before it could wrap.
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) {
        if (!isDigit(s[i]))
            return false;
        v = v * 10 + uint64_t(s[i] - u'0');
        if (v > limit)
            return false;
    }
    *value = uint32_t(v);
    // An empty text gets here without a step and parses as 0. Signs and spaces were refused above.
    return true;
}

// The capacity of a converted text's block: the input's length, or just
// the units the conversion produced.
enum class ConvertedCapacity { InputLength, Exact };

// `s` in another encoding, `len` units of it or up to its 0 unit when negative,
// converted by `convert`: null stays null and an empty input gives the shared
// empty block.
template <class Char, class Convert>
KxString::Data* convertedBlock(const Char* s, int len, ConvertedCapacity capacity, Convert convert)
{
    if (!s)
        return Blocks::sharedNull();
    if (len < 0)
        len = Blocks::checked(int64_t(std::char_traits<Char>::length(s)));
    if (len == 0)
        return Blocks::sharedEmpty();
    const std::u16string text = convert(std::basic_string_view<Char>(s, size_t(len)));
    // A two-byte UTF-8 letter followed by '!' is 3 bytes but 2 units; with InputLength the block
    // is asked to have capacity 3. Exact passes 0, which adds no demand beyond the units
    // themselves.
    return Blocks::copy(text.data(), Blocks::checked(int64_t(text.size())),
                        capacity == ConvertedCapacity::InputLength ? len : 0);
}

} // namespace

// --- Blocks -------------------------------------------------------------

void KxString::expand(int i)
{
    // Has to be read before resize() changes it, as it marks where the new units start.
    const int oldSize = d->size;
    resize(Blocks::checked(std::max(int64_t(i) + 1, int64_t(oldSize))));
    // New units up to the last one become spaces; the caller writes the last.
    char16_t* u = units(d);
    // With 2 units and `i` = 5 the size becomes 6, units 2 to 4 turn into spaces and unit 5 is
    // left to the caller. An index inside the string fills nothing.
    for (int k = oldSize; k < d->size - 1; ++k)
        u[k] = u' ';
}

// --- Construction and conversion ----------------------------------------

KxString::KxString() noexcept : d(Blocks::sharedNull()) {}

KxString::KxString(const char16_t* s) : d(s ? Blocks::copy(s, unitLength(s)) : Blocks::sharedNull()) {}

KxString::KxString(const char16_t* s, int len)
    : d(s ? Blocks::copy(s, len < 0 ? unitLength(s) : len) : Blocks::sharedNull())
{
}

KxString::KxString(const char* s, int len)
    : d(convertedBlock(s, len, ConvertedCapacity::InputLength,
                       [](std::string_view bytes) { return kxplat::ansiToUtf16(bytes); }))
{
}

KxString::KxString(char16_t c) : d(Blocks::copy(&c, 1)) {}

KxString::KxString(const KxString& other) noexcept : d(other.d)
{
    d->ref.ref();
}

KxString::~KxString()
{
    Blocks::release(d);
}

KxString& KxString::operator=(const KxString& other) noexcept
{
    Blocks::assign(d, other.d);
    return *this;
}

KxString KxString::fromAscii(const char* s, int len)
{
    // Uses the same ansiToUtf16 conversion as the constructor.
    return KxString(s, len);
}

KxString KxString::fromUtf8(const char* s, int len)
{
    return KxString(convertedBlock(s, len, ConvertedCapacity::InputLength,
                                   [](std::string_view bytes) { return kxplat::utf8ToUtf16(bytes); }));
}

KxString KxString::fromWCharArray(const wchar_t* s, int len)
{
    return KxString(convertedBlock(s, len, ConvertedCapacity::Exact,
                                   [](std::wstring_view wide) { return kxplat::wideToUtf16(wide); }));
}

KxString KxString::number(int value, int base)
{
    // A base without enough digit characters, or below 2, gives a null string.
    if (base < 2 || base > 36)
        return KxString();
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // 32 binary digits, or a sign and 10 decimal digits, fit.
    char16_t buffer[33];
    int pos = int(sizeof buffer / sizeof buffer[0]);
    // Only base 10 shows a sign. Other bases print the 32-bit pattern, so -1 in base 16 is
    // "ffffffff".
    const bool negative = base == 10 && value < 0;
    // Negating as unsigned also handles the smallest int, whose magnitude 2147483648 doesn't fit
    // in an int.
    uint32_t v = negative ? 0u - uint32_t(value) : uint32_t(value);
    // Digits come out lowest first, so the buffer fills from its end. The body runs at least once,
    // which makes 0 print as "0".
    do {
        buffer[--pos] = char16_t(kDigits[v % uint32_t(base)]);
        v /= uint32_t(base);
    } while (v != 0);
    if (negative)
        buffer[--pos] = u'-';
    return KxString(buffer + pos, int(sizeof buffer / sizeof buffer[0]) - pos);
}

KxByteArray KxString::toUtf8() const
{
    return KxTextCodec(KxTextCodec::UTF8).fromUnicode(units(d), d->size);
}

KxByteArray KxString::toCap() const
{
    return KxTextCodec(KxTextCodec::ANSI).fromUnicode(units(d), d->size);
}

int KxString::toInt32(bool* ok) const
{
    uint32_t value = 0;
    // parseDigits takes no sign, so "-5" fails, as does 2147483648. A failure returns 0, and only
    // `ok` tells it from a real 0.
    const bool parsed = parseDigits(units(d), d->size, 0x7FFFFFFF, &value);
    if (ok)
        *ok = parsed;
    return parsed ? int(value) : 0;
}

unsigned int KxString::toUInt32(bool* ok) const
{
    uint32_t value = 0;
    const bool parsed = parseDigits(units(d), d->size, 0xFFFFFFFF, &value);
    if (ok)
        *ok = parsed;
    return parsed ? value : 0;
}

// --- Queries ------------------------------------------------------------

char16_t& KxString::at(int i)
{
    // Detaches even if the caller only reads. `i` isn't checked and must lie within the string;
    // the reference shouldn't be kept past the next change or copy of the string.
    Blocks::detach(d);
    return units(d)[i];
}

bool KxString::operator==(const KxString& other) const
{
    if (d == other.d)
        return true;
    // Sizes are compared first, so the byte comparison stays within both blocks. A null and an
    // empty string are equal.
    return d->size == other.d->size && std::memcmp(units(d), units(other.d), 2 * size_t(d->size)) == 0;
}

bool KxString::operator==(const char16_t* s) const
{
    const int len = s ? unitLength(s) : 0;
    // A null `s` equals any string of size 0, and u"" gives memcmp a valid pointer for it. Since
    // `s` ends at its first 0, a string with a 0 unit inside never matches.
    return d->size == len && std::memcmp(units(d), s ? s : u"", 2 * size_t(len)) == 0;
}

bool KxString::operator==(const char* s) const
{
    return *this == KxString(s, -1);
}

int KxString::compare(const KxString& other) const
{
    if (d == other.d)
        return 0;
    const char16_t* a = units(d);
    const char16_t* b = units(other.d);
    const int n = std::min(d->size, other.d->size);
    for (int i = 0; i < n; ++i) {
        // Orders by unit value, without regard to language. Characters beyond the BMP therefore
        // sort by their surrogates, below U+E000.
        if (a[i] != b[i])
            return int(a[i]) - int(b[i]);
    }
    // When one text is the start of the other the shorter sorts first: "ab" against "abc" gives
    // -1.
    return d->size - other.d->size;
}

int KxString::compareNoCase(const KxString& other) const
{
    if (d == other.d)
        return 0;
    const char16_t* a = units(d);
    const char16_t* b = units(other.d);
    const int n = std::min(d->size, other.d->size);
    for (int i = 0; i < n; ++i) {
        const char16_t la = toLowerUnit(a[i]);
        const char16_t lb = toLowerUnit(b[i]);
        if (la != lb)
            return int(la) - int(lb);
        // Both units are 0 at this point. Texts that differ only behind such a 0 are equal here
        // but not in compare().
        if (la == 0)
            return 0;  // an embedded 0 ends the comparison
    }
    return d->size - other.d->size;
}

bool KxString::startsWith(const KxString& s) const
{
    // A null string starts with a null one only, not with an empty one. A string that isn't null
    // starts with both.
    if (isNull())
        return s.isNull();
    if (d->size == 0)
        return s.d->size == 0;
    if (s.d->size > d->size)
        return false;
    return std::memcmp(units(d), units(s.d), 2 * size_t(s.d->size)) == 0;
}

bool KxString::startsWith(char16_t c) const
{
    // An empty string counts as starting with the unit 0, as if its terminator were read.
    return d->size == 0 ? c == 0 : units(d)[0] == c;
}

bool KxString::endsWith(const KxString& s) const
{
    // The same rule for null as in startsWith().
    if (isNull())
        return s.isNull();
    if (d->size == 0)
        return s.d->size == 0;
    const int pos = d->size - s.d->size;
    if (pos < 0)
        return false;
    return std::memcmp(units(d) + pos, units(s.d), 2 * size_t(s.d->size)) == 0;
}

bool KxString::endsWith(char16_t c) const
{
    return d->size == 0 ? c == 0 : units(d)[d->size - 1] == c;
}

int KxString::indexOf(char16_t c, int from) const
{
    // A negative start means 0 here; it doesn't count from the end as in lastIndexOf().
    from = std::max(from, 0);
    if (from >= d->size)
        return -1;
    // Up to the first 0 unit; a search for 0 finds that unit.
    const char16_t* u = units(d);
    // Needs no bound, because the terminator behind the last unit stops it. Testing for `c` first
    // lets a search for 0 succeed: in "abc" it gives 3.
    for (int i = from;; ++i) {
        if (u[i] == c)
            return i;
        if (u[i] == 0)
            return -1;
    }
}

int KxString::indexOf(const KxString& s, int from) const
{
    from = std::max(from, 0);
    // An empty string contains nothing, not even an empty needle.
    if (d->size == 0 || from >= d->size)
        return -1;
    const int at = findText(units(d) + from, units(s.d));
    // findText counts from the shifted start, so `from` is added back to get a position in the
    // whole string.
    return at < 0 ? -1 : from + at;
}

int KxString::lastIndexOf(char16_t c, int from) const
{
    if (d->size == 0)
        return -1;
    // With 10 units, -3 starts at 7. -20 stays negative, so the loop doesn't run and the result is
    // -1. Unlike indexOf(), this search passes over 0 units.
    if (from < 0)
        from += d->size;
    from = std::min(from, d->size - 1);
    const char16_t* u = units(d);
    for (int i = from; i >= 0; --i) {
        if (u[i] == c)
            return i;
    }
    return -1;
}

int KxString::lastIndexOf(const KxString& s, int from) const
{
    const int len = s.d->size;
    if (len == 1)
        return lastIndexOf(units(s.d)[0], from);
    const int size = d->size;
    if (from < 0)
        from += size;
    // The end itself is a valid place only for an empty needle; for others, a start at or past the
    // end finds nothing.
    if (from == size && len == 0)
        return from;
    const int last = size - len;
    if (from < 0 || from >= size || last < 0)
        return -1;
    // Pulls the start back to the last place where the needle fits, so no comparison reads past
    // the text.
    from = std::min(from, last);
    const char16_t* u = units(d);
    const char16_t* n = units(s.d);
    for (int i = from; i >= 0; --i) {
        if (std::memcmp(u + i, n, 2 * size_t(len)) == 0)
            return i;
    }
    return -1;
}

bool KxString::contains(char16_t c) const
{
    // For a string with text, contains(0) is true, since indexOf() also finds the terminator.
    return d->size > 0 && indexOf(c, 0) >= 0;
}

bool KxString::contains(const KxString& s) const
{
    return d->size > 0 && findText(units(d), units(s.d)) >= 0;
}

KxString KxString::left(int n) const
{
    // A negative `n` means the whole string, as it does in right().
    if (n < 0 || n >= d->size)
        return *this;
    return KxString(Blocks::copy(units(d), n));
}

KxString KxString::right(int n) const
{
    if (n < 0 || n >= d->size)
        return *this;
    return KxString(Blocks::copy(units(d) + d->size - n, n));
}

KxString KxString::mid(int pos, int n) const
{
    // A start at or past the end gives a null string, not an empty one.
    if (isNull() || pos >= d->size)
        return KxString();
    toolbelt::detail::clampMidRange(d->size, pos, n);
    if (pos == 0 && n == d->size)
        return *this;
    return KxString(Blocks::copy(units(d) + pos, n));
}

KxString KxString::mapped(char16_t (*map)(char16_t)) const
{
    const char16_t* u = units(d);
    int first = 0;
    // Finds the first unit that would change, so text already in the right case costs no
    // allocation. For "abC" in lower case this stops at 2, and only that unit is rewritten. `map`
    // must give the same answer each time for the same unit.
    while (first < d->size && map(u[first]) == u[first])
        ++first;
    if (first == d->size)
        return *this;  // nothing changes: share
    KxString result(Blocks::copy(u, d->size));
    char16_t* out = units(result.d);
    for (int i = first; i < d->size; ++i)
        out[i] = map(u[i]);
    return result;
}

KxString KxString::toLower() const
{
    return mapped(&toLowerUnit);
}

KxString KxString::toUpper() const
{
    return mapped(&toUpperUnit);
}

// --- Changes ------------------------------------------------------------

KxString& KxString::append(const KxString& s)
{
    // Appending null changes nothing, whereas a null string takes over the other's block, so
    // appending an empty string to it makes it empty rather than null.
    if (s.isNull())
        return *this;
    if (isNull())
        return *this = s;
    Blocks::append(d, units(s.d), s.d->size);
    return *this;
}

KxString& KxString::append(char16_t c)
{
    Blocks::append(d, c);
    return *this;
}

KxString& KxString::append(const char16_t* s)
{
    if (!s)
        return *this;
    if (isNull())
        return *this = KxString(s);
    Blocks::append(d, s, unitLength(s));
    return *this;
}

KxString& KxString::append(const char* s)
{
    // Converts first; a null `s` becomes a null string and appends nothing.
    return append(KxString(s, -1));
}

void KxString::clear()
{
    // Gives a null string; resize(0) gives an empty one that isn't null.
    Blocks::assign(d, &shared_null.header);
}

void KxString::resize(int n)
{
    if (n <= 0) {
        Blocks::assign(d, &shared_empty.header);
        return;
    }
    n = Blocks::checked(n);
    // New units are not set here. expand() is the one that fills them with spaces.
    if (Blocks::needsRealloc(d, n))
        Blocks::reallocate(d, Blocks::grow(n));
    Blocks::setSize(d, n);
}

KxString& KxString::remove(int pos, int n)
{
    // A negative position counts from the end: -2 in "abcdef" is 4. One that is still negative
    // after this is ignored.
    if (pos < 0)
        pos += d->size;
    if (pos < 0 || pos >= d->size)
        return *this;
    // Comparing with the difference avoids overflow in `pos + n`.
    if (n >= d->size - pos) {
        resize(pos);
        return *this;
    }
    if (n < 1)
        return *this;
    Blocks::detach(d);
    char16_t* u = units(d);
    // The terminator moves with the rest.
    std::memmove(u + pos, u + pos + n, 2 * size_t(d->size - pos - n + 1));
    // The size is changed directly because the terminator is already in place: removing 2 at 1
    // from "abcdef" moved 4 units, "def" and the 0.
    d->size -= n;
    return *this;
}

KxString& KxString::insert(int i, char16_t c)
{
    if (i < 0)
        i += d->size;
    if (i < 0)
        return *this;
    // Makes room for one more unit. With 3 units, inserting at 1 gives size 4 and moves 2 units
    // up; inserting at 6 gives size 7 with units 3 to 5 as spaces and moves none.
    expand(std::max(i, d->size));
    char16_t* u = units(d);
    std::memmove(u + i + 1, u + i, 2 * size_t(d->size - i - 1));
    u[i] = c;
    return *this;
}

KxString& KxString::insert(int i, const char16_t* s, int n)
{
    if (i < 0 || n < 1 || !s)
        return *this;
    // The range is in bytes and includes the terminator. A source inside this block would be
    // shifted or moved by the steps below, so it is copied first.
    if (pointsInto(s, units(d), 2 * (size_t(d->alloc) + 1))) {
        const KxString copy(s, n);
        return insert(i, units(copy.d), n);
    }
    const int oldSize = d->size;
    // expand() takes the last index, hence the -1: with 3 units, inserting 2 at 5 asks for index 6
    // and gives size 7. Units 3 and 4 remain as spaces.
    expand(Blocks::checked(int64_t(std::max(oldSize, i)) + n - 1));
    char16_t* u = units(d);
    // `u` was fetched after expand(), which may have moved the block.
    if (i < oldSize)
        std::memmove(u + i + n, u + i, 2 * size_t(oldSize - i));
    std::memcpy(u + i, s, 2 * size_t(n));
    return *this;
}

KxString& KxString::insert(int i, const KxString& s)
{
    // `s` may be this string; the overload for pointers copies it in that case.
    return insert(i, units(s.d), s.d->size);
}

// Works in two passes: the first counts the matches so that the new block can be allocated once at
// its final size, the second fills it. The old block stays unchanged until the end, since `h`, `n`
// and the replacement may all point into it.
template <class Equal>
KxString& KxString::replaceWith(const KxString& before, const KxString& after, Equal equal)
{
    // The search sees both texts up to their first 0 unit; the rest of this
    // string is copied as it is.
    const char16_t* h = units(d);
    const int searchable = unitLength(h);
    const char16_t* n = units(before.d);
    const int needle = unitLength(n);
    if (d->size == 0 || needle == 0)
        return *this;
    // Callers must ensure `i + needle <= searchable`, as the bounds aren't tested here.
    auto matchesAt = [&](int i) {
        for (int k = 0; k < needle; ++k) {
            if (!equal(h[i + k], n[k]))
                return false;
        }
        return true;
    };
    int count = 0;
    for (int i = 0; i + needle <= searchable;) {
        if (matchesAt(i)) {
            ++count;
            // Matches don't overlap: "aa" occurs once in "aaa".
            i += needle;
        } else {
            ++i;
        }
    }
    if (count == 0)
        return *this;

    const int afterSize = after.d->size;
    // For "a-b-c" with "-" replaced by "--" this is 5 + 2 * (2 - 1) = 7. A shorter replacement
    // makes the difference negative. The replacement counts in full, 0 units included.
    const int newSize = Blocks::checked(int64_t(d->size) + int64_t(count) * (afterSize - needle));
    // If nothing remains, the shared empty block is used. Other strings hold it too, so its size
    // must not be set below.
    Data* block = newSize > 0 ? Blocks::alloc(newSize) : Blocks::sharedEmpty();
    char16_t* out = units(block);
    int written = 0;
    int i = 0;
    // Has to step exactly as the counting loop did, or `written` would not end at `newSize`.
    while (i + needle <= searchable) {
        if (matchesAt(i)) {
            std::memcpy(out + written, units(after.d), 2 * size_t(afterSize));
            written += afterSize;
            i += needle;
        } else {
            out[written++] = h[i++];
        }
    }
    // Copies what the loop left: a tail too short for a match and everything from the first 0 unit
    // on.
    std::memcpy(out + written, h + i, 2 * size_t(d->size - i));
    if (newSize > 0)
        Blocks::setSize(block, newSize);
    // `before` or `after` may be this string: release the old block last.
    Blocks::release(d);
    d = block;
    return *this;
}

KxString& KxString::replace(const KxString& before, const KxString& after)
{
    return replaceWith(before, after, [](char16_t a, char16_t b) { return a == b; });
}

KxString& KxString::replaceNoCase(const KxString& before, const KxString& after)
{
    // Compares unit by unit, so a match always has the needle's length: "ss" doesn't match the
    // single letter sharp s.
    return replaceWith(before, after, [](char16_t a, char16_t b) { return toLowerUnit(a) == toLowerUnit(b); });
}
