/*
 * Implements a copy-on-write UTF-16 string over counted blocks, each a header followed by the
 * units and a closing 0. Copies share a block by raising its count; an edit in place needs an own
 * block first, which detach and reallocData provide. Two static blocks keep null and empty apart
 * and are never freed or written. Input in other encodings is converted to UTF-16 before a block
 * is filled. Sizes count units, so a text may contain 0 units, but some searches stop at the first
 * one while others run through to the end.
 */
#include "kxstring.h"

#include "ansicodepage.h"
#include "blockstorage.h"
#include "casemapping.h"
#include "kxtextcodec.h"
#include "mempool.h"
#include "unicode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <string_view>

using toolbelt::detail::allocBlockOrDie;
using toolbelt::detail::checkedSize;
using toolbelt::detail::kMaxBlockCapacity;
using toolbelt::detail::pointsInto;
using toolbelt::detail::reallocBlockOrDie;
using toolbelt::detail::singleBitGrow;
using toolbelt::detail::toLowerUnit;
using toolbelt::detail::toUpperUnit;

static_assert(sizeof(KxString::Data) == 16, "the units follow a 16-byte header");
static_assert(offsetof(KxString::StaticData, terminator) == sizeof(KxString::Data),
              "a static block's terminator sits where the units start");

// Constant-initialised: usable before any start-up code of any library runs.
KxString::StaticData KxString::shared_null = {{1, 0, 0, 0}, 0};
// Both counts start at 1 for the block itself, so when the last string lets go 1 remains and
// releaseData frees nothing.
KxString::StaticData KxString::shared_empty = {{1, 0, 0, 0}, 0};

namespace {

using Traits = std::char_traits<char16_t>;

// The searches see the text up to its first 0 unit, as the C library's wide
// string functions did.
int unitLength(const char16_t* s)
{
    return checkedSize(static_cast<int64_t>(Traits::length(s)));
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
    return c >= u'0' && c <= u'9';
}

// The value of a text of digits if it is at most `limit`.
bool parseDigits(const char16_t* s, int size, uint32_t limit, uint32_t* value)
{
    // Testing the limit after each digit keeps v at most 10 * limit + 9, well inside 64 bits
    // however long the text is. An empty text succeeds with 0; a sign or a space fails.
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) {
        if (!isDigit(s[i]))
            return false;
        v = v * 10 + uint64_t(s[i] - u'0');
        if (v > limit)
            return false;
    }
    *value = uint32_t(v);
    return true;
}

} // namespace

// --- Blocks -------------------------------------------------------------

KxString::Data* KxString::allocData(int capacity)
{
    // The extra unit is for the terminator. The units are left unset and the size is 0, so the
    // caller must write units, size and terminator.
    void* memory = allocBlockOrDie(sizeof(Data) + 2 * (size_t(capacity) + 1));
    return new (memory) Data{KxAtomicInt(1), capacity, 0, 0};
}

KxString::Data* KxString::fromUnits(const char16_t* s, int len)
{
    if (len <= 0)
        return sharedEmpty();
    Data* block = allocData(len);
    std::memcpy(units(block), s, 2 * size_t(len));
    block->size = len;
    units(block)[len] = 0;
    return block;
}

KxString::Data* KxString::fromConverted(const char16_t* s, size_t len, int capacity)
{
    const int size = checkedSize(int64_t(len));
    // The capacity may exceed the size: 3 bytes that convert to 2 units give alloc 3 and size 2. A
    // text that converts to nothing still gets a block of its own here.
    Data* block = allocData(std::max(capacity, size));
    std::memcpy(units(block), s, 2 * len);
    block->size = size;
    units(block)[size] = 0;
    return block;
}

KxString::Data* KxString::sharedNull()
{
    // The reference counted here passes to the caller, who must release it.
    shared_null.header.ref.ref();
    return &shared_null.header;
}

KxString::Data* KxString::sharedEmpty()
{
    shared_empty.header.ref.ref();
    return &shared_empty.header;
}

void KxString::releaseData(Data* block)
{
    if (block->ref.deref() == 0)
        kxFree(block);
}

int KxString::grow(int n)
{
    // The spare room varies with n. For n = 1, 22 steps to 38 and the capacity is 9; for n = 10,
    // 40 + 16 = 56 loses bit 4, is 40 again, and the capacity is 10 with nothing to spare.
    const int64_t capacity = (singleBitGrow(2 * int64_t(n) + 20) - 20) / 2;
    return int(std::min(capacity, kMaxBlockCapacity / 2));
}

void KxString::reallocData(int capacity)
{
    // A block with a single holder is resized in place and keeps its units. A static block must
    // not reach the allocator, whatever its count.
    if (d->ref == 1 && !isStatic(d)) {
        d = static_cast<Data*>(reallocBlockOrDie(d, sizeof(Data) + 2 * (size_t(capacity) + 1)));
        d->alloc = capacity;
        if (d->size > capacity) {
            d->size = capacity;
            units(d)[capacity] = 0;
        }
        return;
    }
    // The old block is static or has other holders, so its units are copied and only this string's
    // reference is dropped.
    Data* block = allocData(capacity);
    const int kept = std::min(capacity, d->size);
    std::memcpy(units(block), units(d), 2 * size_t(kept));
    block->size = kept;
    units(block)[kept] = 0;
    releaseData(d);
    d = block;
}

void KxString::detach()
{
    if (d->ref != 1 || isStatic(d))
        reallocData(d->size);
}

void KxString::expand(int i)
{
    // With "ab" and i = 4 the size becomes 5, units 2 and 3 become spaces and unit 4 stays unset
    // until the caller writes it.
    const int oldSize = d->size;
    resize(std::max(i + 1, oldSize));
    // New units up to the last one become spaces; the caller writes the last.
    char16_t* u = units(d);
    for (int k = oldSize; k < d->size - 1; ++k)
        u[k] = u' ';
}

// --- Construction and conversion ----------------------------------------

KxString::KxString() noexcept : d(sharedNull()) {}

KxString::KxString(const char16_t* s) : d(s ? fromUnits(s, unitLength(s)) : sharedNull()) {}

KxString::KxString(const char16_t* s, int len)
    : d(s ? fromUnits(s, len < 0 ? unitLength(s) : len) : sharedNull())
{
}

KxString::KxString(const char* s, int len)
{
    // A null pointer gives the null string and a zero length the empty one; a negative length
    // means up to the terminator.
    if (!s) {
        d = sharedNull();
        return;
    }
    if (len < 0)
        len = checkedSize(int64_t(std::strlen(s)));
    if (len == 0) {
        d = sharedEmpty();
        return;
    }
    const std::u16string text = kxplat::ansiToUtf16(std::string_view(s, size_t(len)));
    d = fromConverted(text.data(), text.size(), len);
}

KxString::KxString(char16_t c) : d(allocData(1))
{
    units(d)[0] = c;
    units(d)[1] = 0;
    d->size = 1;
}

KxString::KxString(const KxString& other) noexcept : d(other.d)
{
    d->ref.ref();
}

KxString::~KxString()
{
    releaseData(d);
}

KxString& KxString::operator=(const KxString& other) noexcept
{
    // Counting the new block before releasing the old one keeps it alive when both are the same,
    // as in s = s.
    other.d->ref.ref();
    releaseData(d);
    d = other.d;
    return *this;
}

KxString KxString::fromAscii(const char* s, int len)
{
    return KxString(s, len);
}

KxString KxString::fromUtf8(const char* s, int len)
{
    if (!s)
        return KxString();
    if (len < 0)
        len = checkedSize(int64_t(std::strlen(s)));
    if (len == 0)
        return KxString(sharedEmpty());
    const std::u16string text = kxplat::utf8ToUtf16(std::string_view(s, size_t(len)));
    return KxString(fromConverted(text.data(), text.size(), len));
}

KxString KxString::fromWCharArray(const wchar_t* s, int len)
{
    if (!s)
        return KxString();
    if (len < 0)
        len = checkedSize(int64_t(std::wcslen(s)));
    if (len == 0)
        return KxString(sharedEmpty());
    const std::u16string text = kxplat::wideToUtf16(std::wstring_view(s, size_t(len)));
    // Capacity 0 lets the converted length decide: where wchar_t has 32 bits, one character may
    // become two units.
    return KxString(fromConverted(text.data(), text.size(), 0));
}

KxString KxString::number(int value, int base)
{
    if (base < 2 || base > 36)
        return KxString();
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // 32 binary digits, or a sign and 10 decimal digits, fit.
    char16_t buffer[33];
    int pos = int(sizeof buffer / sizeof buffer[0]);
    // Only base 10 has a sign; other bases print the 32-bit pattern, so number(-1, 16) is
    // "ffffffff". Negating as unsigned also covers the smallest int, whose magnitude 2147483648
    // does not fit an int.
    const bool negative = base == 10 && value < 0;
    uint32_t v = negative ? 0u - uint32_t(value) : uint32_t(value);
    // Digits are written from the back of the buffer, lowest first; testing v at the end gives 0
    // its one digit.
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
    // A minus sign is not accepted: the range is 0 to 2147483647, and "2147483648" fails. Only
    // `ok` tells a failure from a real 0.
    uint32_t value = 0;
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
    // The block must be this string's own before the reference leaves, or a write through it would
    // change other copies too. `i` is not checked, and the reference is stale once the block moves
    // or is released.
    detach();
    return units(d)[i];
}

bool KxString::operator==(const KxString& other) const
{
    if (d == other.d)
        return true;
    // Null and empty are equal here, as both have size 0. Embedded 0 units are compared like any
    // other.
    return d->size == other.d->size && std::memcmp(units(d), units(other.d), 2 * size_t(d->size)) == 0;
}

bool KxString::operator==(const char16_t* s) const
{
    const int len = s ? unitLength(s) : 0;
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
    // The order is by unit value, not by code point: a surrogate such as 0xD800 sorts before
    // 0xE000. When one text begins the other, the sizes decide: "ab" against "abc" gives -1.
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return int(a[i]) - int(b[i]);
    }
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
        // The sizes no longer matter then: 'a', 0, 'b' equals 'A', 0, 'c', 'd'.
        if (la == 0)
            return 0;  // an embedded 0 ends the comparison
    }
    return d->size - other.d->size;
}

bool KxString::startsWith(const KxString& s) const
{
    // Null starts only with null, while an empty text starts with null or empty. A longer text
    // starts with both, since comparing 0 units finds no difference. endsWith follows the same
    // rules.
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
    return d->size == 0 ? c == 0 : units(d)[0] == c;
}

bool KxString::endsWith(const KxString& s) const
{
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
    from = std::max(from, 0);
    if (from >= d->size)
        return -1;
    // Up to the first 0 unit; a search for 0 finds that unit.
    const char16_t* u = units(d);
    // The terminator bounds this loop. As `c` is tested before the stop, a search of "ab" for 0
    // gives 2, the size.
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
    if (d->size == 0 || from >= d->size)
        return -1;
    // The result counts from `from`, which is added back: "abcab" searched for "ab" from 1 matches
    // at 2 and gives 3.
    const int at = findText(units(d) + from, units(s.d));
    return at < 0 ? -1 : from + at;
}

int KxString::lastIndexOf(char16_t c, int from) const
{
    if (d->size == 0)
        return -1;
    // A negative `from` counts from the end, -1 being the last unit; if it is still negative, the
    // loop does not run. Unlike indexOf, this search passes over embedded 0 units.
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
    // The overload for one unit clamps a `from` past the end, whereas the code below gives -1: in
    // "abab" from 9, "b" is found at 3 but "ab" is not found.
    if (len == 1)
        return lastIndexOf(units(s.d)[0], from);
    const int size = d->size;
    if (from < 0)
        from += size;
    if (from == size && len == 0)
        return from;
    const int last = size - len;
    if (from < 0 || from >= size || last < 0)
        return -1;
    // `last` is the rightmost start at which the needle fits, so memcmp stays inside the text. In
    // "abab", "ab" from -1 begins at 3, is clamped to 2 and matches there.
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
    return d->size > 0 && indexOf(c, 0) >= 0;
}

bool KxString::contains(const KxString& s) const
{
    return d->size > 0 && findText(units(d), units(s.d)) >= 0;
}

KxString KxString::left(int n) const
{
    // The whole text is returned by sharing the block. left(0) gives empty, except that null stays
    // null.
    if (n < 0 || n >= d->size)
        return *this;
    return KxString(fromUnits(units(d), n));
}

KxString KxString::right(int n) const
{
    if (n < 0 || n >= d->size)
        return *this;
    return KxString(fromUnits(units(d) + d->size - n, n));
}

KxString KxString::mid(int pos, int n) const
{
    // A position at or past the end gives null, not empty.
    if (isNull() || pos >= d->size)
        return KxString();
    if (n < 0)
        n = d->size - pos;
    // The part before the start is taken off `n`: mid(-2, 5) of "abcdef" becomes pos 0 and n 3, so
    // "abc". If `n` ends at 0 or below, fromUnits gives empty.
    if (pos < 0) {
        n += pos;
        pos = 0;
    }
    if (n > d->size - pos)
        n = d->size - pos;
    if (pos == 0 && n == d->size)
        return *this;
    return KxString(fromUnits(units(d) + pos, n));
}

KxString KxString::mapped(char16_t (*map)(char16_t)) const
{
    const char16_t* u = units(d);
    // Units before the first one that `map` changes are already right in the copy, so the second
    // loop starts there. One unit maps to one unit, so the size never changes.
    int first = 0;
    while (first < d->size && map(u[first]) == u[first])
        ++first;
    if (first == d->size)
        return *this;  // nothing changes: share
    KxString result(fromUnits(u, d->size));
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

KxString& KxString::appendUnits(const char16_t* s, int len)
{
    if (len <= 0)
        return *this;
    const int newSize = checkedSize(int64_t(d->size) + len);
    // If "ab" in a block of 2 is appended to itself, the block moves to capacity 12 and offset 0
    // finds the source again, giving "abab".
    if (needsRealloc(newSize)) {
        // `s` may be this string's own units: find them again after the move.
        const bool own = pointsInto(s, units(d), 2 * (size_t(d->alloc) + 1));
        const ptrdiff_t offset = s - units(d);
        reallocData(grow(newSize));
        if (own)
            s = units(d) + offset;
    }
    std::memmove(units(d) + d->size, s, 2 * size_t(len));
    d->size = newSize;
    units(d)[newSize] = 0;
    return *this;
}

KxString& KxString::append(const KxString& s)
{
    if (s.isNull())
        return *this;
    // A null target shares the block of `s` instead of copying, so null plus empty becomes empty.
    if (isNull())
        return *this = s;
    return appendUnits(units(s.d), s.d->size);
}

KxString& KxString::append(char16_t c)
{
    const int newSize = checkedSize(int64_t(d->size) + 1);
    if (needsRealloc(newSize))
        reallocData(grow(newSize));
    units(d)[d->size] = c;
    d->size = newSize;
    units(d)[newSize] = 0;
    return *this;
}

KxString& KxString::append(const char16_t* s)
{
    if (!s)
        return *this;
    if (isNull())
        return *this = KxString(s);
    return appendUnits(s, unitLength(s));
}

KxString& KxString::append(const char* s)
{
    return append(KxString(s, -1));
}

void KxString::clear()
{
    // Leaves the string null, whereas resize(0) leaves it empty.
    Data* null = sharedNull();
    releaseData(d);
    d = null;
}

void KxString::resize(int n)
{
    if (n <= 0) {
        Data* empty = sharedEmpty();
        releaseData(d);
        d = empty;
        return;
    }
    if (needsRealloc(n))
        reallocData(grow(n));
    // Units gained by growing are still unset here; expand fills them, other callers must do so
    // themselves.
    d->size = n;
    units(d)[n] = 0;
}

KxString& KxString::remove(int pos, int n)
{
    if (pos < 0)
        pos += d->size;
    if (pos < 0 || pos >= d->size)
        return *this;
    // A cut that reaches the end only shortens the text; from position 0 it leaves the shared
    // empty block.
    if (n >= d->size - pos) {
        resize(pos);
        return *this;
    }
    if (n < 1)
        return *this;
    detach();
    // For remove(1, 2) on "abcdef", 6 - 1 - 2 + 1 = 4 units, "def" and the 0, move down to index
    // 1: "adef", size 4.
    char16_t* u = units(d);
    // The terminator moves with the rest.
    std::memmove(u + pos, u + pos + n, 2 * size_t(d->size - pos - n + 1));
    d->size -= n;
    return *this;
}

KxString& KxString::insert(int i, char16_t c)
{
    if (i < 0)
        i += d->size;
    if (i < 0)
        return *this;
    // Adds one unit, or pads with spaces up to `i`. In "abcd" with i = 1 the size becomes 5 and 3
    // units move up; in "ab" with i = 4, units 2 and 3 become spaces.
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
    // expand may move the block, and the shift below would overwrite the source, so own units are
    // copied out first.
    if (pointsInto(s, units(d), 2 * (size_t(d->alloc) + 1))) {
        const KxString copy(s, n);
        return insert(i, units(copy.d), n);
    }
    const int oldSize = d->size;
    // The argument is the last index of the result: "ab" with i = 4 and n = 2 gives 5, so size 6,
    // with spaces before the inserted part.
    expand(checkedSize(int64_t(std::max(oldSize, i)) + n - 1));
    char16_t* u = units(d);
    if (i < oldSize)
        std::memmove(u + i + n, u + i, 2 * size_t(oldSize - i));
    std::memcpy(u + i, s, 2 * size_t(n));
    return *this;
}

KxString& KxString::insert(int i, const KxString& s)
{
    return insert(i, units(s.d), s.d->size);
}

// Counts the matches first, so that the result is allocated once at its exact size, then repeats
// the same walk to write it. Matches do not overlap: "aaa" with "aa" replaced by "b" gives "ba".
// Both walks must step alike, or the writes would not fit the block.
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
            i += needle;
        } else {
            ++i;
        }
    }
    if (count == 0)
        return *this;

    const int afterSize = after.d->size;
    // For "aXbX" with "X" replaced by "yz" this is 4 + 2 * (2 - 1) = 6. `after` counts with its
    // full size, embedded 0 units included.
    const int newSize = checkedSize(int64_t(d->size) + int64_t(count) * (afterSize - needle));
    // A result of size 0 uses the static block, which stays unwritten because the copies below
    // then have length 0.
    Data* block = newSize > 0 ? allocData(newSize) : sharedEmpty();
    char16_t* out = units(block);
    int written = 0;
    int i = 0;
    while (i + needle <= searchable) {
        if (matchesAt(i)) {
            std::memcpy(out + written, units(after.d), 2 * size_t(afterSize));
            written += afterSize;
            i += needle;
        } else {
            out[written++] = h[i++];
        }
    }
    std::memcpy(out + written, h + i, 2 * size_t(d->size - i));
    if (newSize > 0) {
        block->size = newSize;
        out[newSize] = 0;
    }
    // `before` or `after` may be this string: release the old block last.
    releaseData(d);
    d = block;
    return *this;
}

KxString& KxString::replace(const KxString& before, const KxString& after)
{
    return replaceWith(before, after, [](char16_t a, char16_t b) { return a == b; });
}

KxString& KxString::replaceNoCase(const KxString& before, const KxString& after)
{
    // Only the comparison folds case; `after` and the unmatched units are copied unchanged.
    return replaceWith(before, after, [](char16_t a, char16_t b) { return toLowerUnit(a) == toLowerUnit(b); });
}
