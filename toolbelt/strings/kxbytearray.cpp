/*
 * Implements a copy-on-write byte array on top of SharedBlocks. Copying an array takes another
 * reference to its block; a change first makes sure that the block is the array's own and large
 * enough, then moves bytes and sets the size. Searches and slices work from the stored size, so 0
 * bytes inside the data don't end them, while plain C strings are measured up to their 0. Results
 * that equal the whole array share its block instead of copying it.
 */
#include "kxbytearray.h"

#include "blockstorage.h"
#include "hexdigits.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

using Blocks = toolbelt::detail::SharedBlocks<KxByteArray, char>;
using toolbelt::detail::pointsInto;

// bytes() adds sizeof(Data) to the block's address. For a static block that address must hold the
// terminator, so that constData() of a null or emptied array reads as an empty C string.
static_assert(offsetof(KxByteArray::StaticData, terminator) == sizeof(KxByteArray::Data),
              "a static block's terminator sits where the bytes start");

// Constant-initialised: usable before any start-up code of any library runs.
KxByteArray::StaticData KxByteArray::shared_null = {{1, 0, 0, 0}, 0};
// Two separate objects with the same content: isNull() tells a null array from an emptied one by
// the block's address alone.
KxByteArray::StaticData KxByteArray::shared_empty = {{1, 0, 0, 0}, 0};

namespace {

int cLength(const char* s)
{
    return Blocks::checked(static_cast<int64_t>(std::strlen(s)));
}

} // namespace

// --- Blocks -------------------------------------------------------------

void KxByteArray::expand(int i)
{
    // Takes the last index needed, not a size, and doesn't shrink: with 4 bytes, index 9 gives
    // size 10 and index 2 leaves 4. The sum is 64-bit because `i + 1` could overflow an int.
    resize(Blocks::checked(std::max(int64_t(i) + 1, int64_t(d->size))));
}

// --- Construction -------------------------------------------------------

KxByteArray::KxByteArray() noexcept : d(Blocks::sharedNull()) {}

// The length is kept whatever the bytes are: binary data may start with 0.
KxByteArray::KxByteArray(const char* s, int len) : d(s ? Blocks::copy(s, len) : Blocks::sharedNull()) {}

KxByteArray::KxByteArray(const char* s) : d(s ? Blocks::copy(s, cLength(s)) : Blocks::sharedNull()) {}

KxByteArray::KxByteArray(char c, int n)
{
    if (n <= 0) {
        d = Blocks::sharedEmpty();
        return;
    }
    d = Blocks::alloc(n);
    std::memset(bytes(d), c, size_t(n));
    Blocks::setSize(d, n);
}

KxByteArray::KxByteArray(const KxByteArray& other) noexcept : d(other.d)
{
    d->ref.ref();
}

KxByteArray::~KxByteArray()
{
    Blocks::release(d);
}

KxByteArray& KxByteArray::operator=(const KxByteArray& other) noexcept
{
    Blocks::assign(d, other.d);
    return *this;
}

KxByteArray& KxByteArray::operator=(const char* s)
{
    KxByteArray text;  // s may point into this array's own block
    text.append(s);
    // The old block is given up only here, after the bytes were copied. A null `s` leaves `text`
    // null, and so this array too.
    return *this = text;
}

// Detaching happens once, at the call. If the array is copied afterwards, writes through the
// earlier pointer show in the copy as well.
char* KxByteArray::data()
{
    Blocks::detach(d);
    return bytes(d);
}

// --- Queries ------------------------------------------------------------

int KxByteArray::indexOf(char c, int from) const
{
    // A negative start counts back from the end: with 10 bytes, -3 starts at 7, and -20 is clamped
    // to 0.
    if (from < 0)
        from = std::max(from + d->size, 0);
    if (from >= d->size)
        return -1;
    const char* b = bytes(d);
    const void* hit = std::memchr(b + from, c, size_t(d->size - from));
    return hit ? int(static_cast<const char*>(hit) - b) : -1;
}

int KxByteArray::indexOf(const char* s, int from) const
{
    const int len = s ? cLength(s) : 0;
    if (from < 0)
        from = std::max(from + d->size, 0);
    // A null or empty needle is found at `from` itself, the end included: with 5 bytes, 5 gives 5
    // and 6 gives -1.
    if (len == 0)
        return from <= d->size ? from : -1;
    if (len == 1)
        return indexOf(*s, from);
    // The first test keeps the difference positive, and comparing with it avoids the overflow that
    // `from + len` could have.
    if (from >= d->size || len > d->size - from)
        return -1;
    const char* b = bytes(d);
    const void* hit = ::memmem(b + from, size_t(d->size - from), s, size_t(len));
    return hit ? int(static_cast<const char*>(hit) - b) : -1;
}

bool KxByteArray::contains(char c) const
{
    return d->size > 0 && std::memchr(bytes(d), c, size_t(d->size)) != nullptr;
}

bool KxByteArray::contains(const char* s) const
{
    // A null or empty text counts as contained, even in an empty array, because indexOf() finds it
    // at 0.
    return indexOf(s, 0) != -1;
}

int KxByteArray::lastIndexOf(char c, int from) const
{
    // With 10 bytes, -1 and 50 both start at 9, while -11 stays negative and finds nothing. An
    // empty array ends up negative on either path.
    if (from < 0)
        from += d->size;
    else if (from > d->size - 1)
        from = d->size - 1;
    if (from < 0)
        return -1;
    const char* b = bytes(d);
    // The length is `from + 1` so that the byte at `from` is searched too.
    const void* hit = ::memrchr(b, c, size_t(from) + 1);
    return hit ? int(static_cast<const char*>(hit) - b) : -1;
}

namespace {

// Searches backwards from `from` with a rolling hash of the needle's length:
// each window's hash is the sum of its bytes shifted by their place, so
// stepping one byte towards the front costs two operations.
int lastIndexOfNeedle(const char* haystack, int from, const char* needle, int len)
{
    const auto* h = reinterpret_cast<const unsigned char*>(haystack);
    const auto* n = reinterpret_cast<const unsigned char*>(needle);
    uint32_t needleHash = 0;
    uint32_t windowHash = 0;
    // Needs `from + len` readable bytes. Running from the back leaves the byte at place k shifted
    // by k: for "abc" the hash is a + 2b + 4c.
    for (int k = len - 1; k >= 0; --k) {
        needleHash = (needleHash << 1) + n[k];
        windowHash = (windowHash << 1) + h[from + k];
    }
    const int top = len - 1;
    for (int i = from;; --i) {
        // Equal hashes only suggest a match: the bytes 1, 2 and 3, 1 both give 5. The comparison
        // decides.
        if (windowHash == needleHash && std::memcmp(n, h + i, size_t(len)) == 0)
            return i;
        if (i == 0)
            return -1;
        // The byte leaving the window; beyond 32 places it has already
        // been shifted out of the hash.
        if (top < 32)
            windowHash -= uint32_t(h[i + top]) << top;
        // Doubling moves the remaining bytes up one place and the new front byte enters at place
        // 0: b + 2c, less 2c, doubled, plus a gives a + 2b. Unsigned wrap-around does no harm,
        // since both hashes are taken modulo 2^32.
        windowHash = (windowHash << 1) + h[i - 1];
    }
}

} // namespace

int KxByteArray::lastIndexOfBytes(const char* needle, int len, int from) const
{
    if (len == 1)
        return lastIndexOf(*needle, from);
    // The last start at which the needle still fits; negative when it is longer than the array.
    // Unlike in the single-byte search, each negative `from` means this place rather than an
    // offset from the end.
    const int last = d->size - len;
    if (from < 0)
        from = last;
    if (from < 0 || from > d->size)
        return -1;
    // With 5 bytes and a needle of 2, a `from` of 5 is pulled back to 3, so the window stays
    // inside the data.
    from = std::min(from, last);
    if (from < 0)
        return -1;
    // Returning here also keeps a null needle, which comes with length 0, from being read.
    if (len == 0)
        return from;
    return lastIndexOfNeedle(bytes(d), from, needle, len);
}

int KxByteArray::lastIndexOf(const char* s, int from) const
{
    return lastIndexOfBytes(s, s ? cLength(s) : 0, from);
}

int KxByteArray::lastIndexOf(const KxByteArray& a, int from) const
{
    return lastIndexOfBytes(bytes(a.d), a.d->size, from);
}

bool KxByteArray::endsWith(const KxByteArray& a) const
{
    // The size is stored in the block, so arrays that share one have equal content.
    if (d == a.d || a.d->size == 0)
        return true;
    if (a.d->size > d->size)
        return false;
    return std::memcmp(bytes(d) + d->size - a.d->size, bytes(a.d), size_t(a.d->size)) == 0;
}

bool KxByteArray::endsWith(const char* s) const
{
    if (!s || !*s)
        return true;
    const int len = cLength(s);
    if (len > d->size)
        return false;
    return std::memcmp(bytes(d) + d->size - len, s, size_t(len)) == 0;
}

bool KxByteArray::endsWith(char c) const
{
    return d->size > 0 && bytes(d)[d->size - 1] == c;
}

KxByteArray KxByteArray::left(int n) const
{
    if (n >= d->size)
        return *this;
    // A negative `n` counts as 0 here, whereas KxString::left() returns the whole string for it.
    return KxByteArray(Blocks::copy(bytes(d), std::max(n, 0)));
}

KxByteArray KxByteArray::right(int n) const
{
    if (n >= d->size)
        return *this;
    n = std::max(n, 0);
    return KxByteArray(Blocks::copy(bytes(d) + d->size - n, n));
}

KxByteArray KxByteArray::mid(int pos, int n) const
{
    // The null array, an emptied one and a start at or past the end all give a null array, not an
    // empty one.
    if (Blocks::isStatic(d) || pos >= d->size)
        return KxByteArray();
    toolbelt::detail::clampMidRange(d->size, pos, n);
    if (pos == 0 && n == d->size)
        return *this;
    return KxByteArray(Blocks::copy(bytes(d) + pos, n));
}

KxByteArray KxByteArray::toHex() const
{
    if (d->size == 0)
        return KxByteArray(Blocks::sharedEmpty());
    const int size = Blocks::checked(int64_t(d->size) * 2);
    Data* block = Blocks::alloc(size);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes(d));
    char* out = bytes(block);
    for (int i = 0; i < d->size; ++i) {
        // Byte 0x4f at index 1 becomes '4' at 2 and 'f' at 3. The second call passes the whole
        // byte and relies on lowerHexDigit to use its low four bits.
        out[2 * i] = kxplat::lowerHexDigit(in[i] >> 4);
        out[2 * i + 1] = kxplat::lowerHexDigit(in[i]);
    }
    Blocks::setSize(block, size);
    // The private constructor adopts the block without raising its count.
    return KxByteArray(block);
}

KxByteArray KxByteArray::fromHex(const KxByteArray& hex)
{
    const int inSize = hex.size();
    // Rounded up to leave room for an odd digit. Skipped characters only make the result shorter
    // than this.
    const int outSize = (inSize + 1) / 2;
    if (outSize == 0)
        return KxByteArray(Blocks::sharedEmpty());
    Data* block = Blocks::alloc(outSize);
    auto* out = reinterpret_cast<unsigned char*>(bytes(block));
    // Filled from the back; `first` is the front-most byte formed so far.
    int first = outSize;
    bool lowNibble = true;
    // For "a1b", 'b' starts the last byte as 0x0b, '1' completes it to 0x1b, and 'a' alone forms
    // 0x0a in front of it.
    for (int i = inSize - 1; i >= 0; --i) {
        const int value = kxplat::hexDigitValue(hex.at(i));
        if (value < 0)
            continue;
        if (lowNibble)
            out[--first] = static_cast<unsigned char>(value);
        else
            out[first] = static_cast<unsigned char>(out[first] | (value << 4));
        lowNibble = !lowNibble;
    }
    // Without a single digit nothing was written, and the block has to be released because no
    // array holds it yet.
    if (first == outSize) {
        Blocks::release(block);
        return KxByteArray(Blocks::sharedEmpty());
    }
    const int size = outSize - first;
    // Skipped characters leave a gap at the front: "12:34" reserves 3 bytes but fills 2, so they
    // move down by one. The ranges can overlap, hence memmove.
    std::memmove(out, out + first, size_t(size));
    Blocks::setSize(block, size);
    return KxByteArray(block);
}

KxByteArray KxByteArray::clone() const
{
    if (isNull())
        return KxByteArray();
    return KxByteArray(Blocks::copy(bytes(d), d->size, d->size));
}

// --- Changes ------------------------------------------------------------

KxByteArray& KxByteArray::append(const char* s, int len)
{
    if (!s)
        return *this;
    if (len < 0)
        len = cLength(s);
    Blocks::append(d, s, len);
    return *this;
}

KxByteArray& KxByteArray::append(const char* s)
{
    return append(s, -1);
}

KxByteArray& KxByteArray::append(char c)
{
    Blocks::append(d, c);
    return *this;
}

KxByteArray& KxByteArray::append(const KxByteArray& a)
{
    // Shares the other array's block instead of copying, and takes over its state: an emptied
    // array to which a null one is appended becomes null.
    if (Blocks::isStatic(d))
        return *this = a;
    if (!a.isNull())
        append(bytes(a.d), a.d->size);
    return *this;
}

KxByteArray& KxByteArray::prepend(const char* s, int len)
{
    if (!s || len <= 0)
        return *this;
    // Moving or reallocating the block would disturb a source that lies inside it. The temporary
    // copy has its own block, so the nested call doesn't come here again.
    if (pointsInto(s, bytes(d), size_t(d->alloc) + 1)) {
        const KxByteArray copy(s, len);
        return prepend(copy.constData(), len);
    }
    const int newSize = Blocks::checked(int64_t(d->size) + len);
    if (Blocks::needsRealloc(d, newSize))
        Blocks::reallocate(d, Blocks::grow(newSize));
    // The old bytes must move before the new ones are written over their place.
    std::memmove(bytes(d) + len, bytes(d), size_t(d->size));
    std::memcpy(bytes(d), s, size_t(len));
    Blocks::setSize(d, newSize);
    return *this;
}

KxByteArray& KxByteArray::prepend(const char* s)
{
    return s ? prepend(s, cLength(s)) : *this;
}

KxByteArray& KxByteArray::prepend(char c)
{
    return prepend(&c, 1);
}

KxByteArray& KxByteArray::prepend(const KxByteArray& a)
{
    if (Blocks::isStatic(d))
        return *this = a;
    if (!a.isNull())
        prepend(bytes(a.d), a.d->size);
    return *this;
}

KxByteArray& KxByteArray::insert(int i, const char* s, int len)
{
    if (i < 0 || len < 1 || !s)
        return *this;
    if (pointsInto(s, bytes(d), size_t(d->alloc) + 1)) {
        // Inserting the array into itself inserts its former content.
        const KxByteArray copy(s, len);
        return insert(i, copy.constData(), len);
    }
    const int oldSize = d->size;
    // Also makes the block the array's own. With 3 bytes, inserting 2 at 5 gives size 7, and bytes
    // 3 and 4 are the gap.
    resize(Blocks::checked(int64_t(std::max(i, oldSize)) + len));
    char* b = bytes(d);
    if (i > oldSize)
        std::memset(b + oldSize, ' ', size_t(i - oldSize));
    else
        std::memmove(b + i + len, b + i, size_t(oldSize - i));
    std::memcpy(b + i, s, size_t(len));
    return *this;
}

KxByteArray& KxByteArray::insert(int i, const char* s)
{
    return s ? insert(i, s, cLength(s)) : *this;
}

KxByteArray& KxByteArray::insert(int i, char c)
{
    return insert(i, &c, 1);
}

KxByteArray& KxByteArray::insert(int i, const KxByteArray& a)
{
    return insert(i, bytes(a.d), a.d->size);
}

KxByteArray& KxByteArray::remove(int pos, int n)
{
    if (n < 1 || pos < 0 || pos >= d->size)
        return *this;
    // Comparing with the difference avoids overflow in `pos + n`. Removing up to the end is a
    // plain cut, and from position 0 it leaves the shared empty block.
    if (n >= d->size - pos) {
        resize(pos);
        return *this;
    }
    Blocks::detach(d);
    char* b = bytes(d);
    // Removing 2 at 1 from "abcdef" moves the 3 bytes "def" to index 1, giving "adef".
    std::memmove(b + pos, b + pos + n, size_t(d->size - pos - n));
    Blocks::setSize(d, d->size - n);
    return *this;
}

// Growing and shrinking both end here. With capacity 100 and size 80, resizing to 60 keeps the
// block, while 40 is below half the capacity and reallocates.
void KxByteArray::resize(int n)
{
    if (n <= 0) {
        Blocks::assign(d, &shared_empty.header);
        return;
    }
    n = Blocks::checked(n);
    if (d == &shared_null.header) {
        Data* block = Blocks::alloc(n);
        Blocks::setSize(block, n);
        Blocks::release(d);
        d = block;
        return;
    }
    // An own block keeps its storage unless it is too small or would be
    // less than half used after shrinking.
    if (d->ref != 1 || n > d->alloc || (n < d->size && n < d->alloc / 2))
        Blocks::reallocate(d, Blocks::grow(n));
    Blocks::setSize(d, n);
}

void KxByteArray::squeeze()
{
    // The static blocks have size and capacity 0, so they fail this test and stay untouched.
    if (d->size < d->alloc)
        Blocks::reallocate(d, d->size);
}

void KxByteArray::clear()
{
    // Leaves a null array, whereas resize(0) leaves an empty one that isn't null.
    Blocks::assign(d, &shared_null.header);
}
