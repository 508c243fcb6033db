/*
 * Checks when KxByteArray copies share one block, how null differs from empty, what searches and
 * edits do at odd positions, and how capacity grows and shrinks. Several tests walk a table of
 * cases, often with a small function that builds, queries or edits an array; the loop compares its
 * result with the expected value and prints the case's text on failure. Two helpers serve them:
 * one copies an array into a std::string by its size, the other compares buffer addresses. The
 * last tests cover the atomic counter's results and copies that detach while several threads use
 * the same block.
 */
#include "kxatomicint.h"
#include "kxbytearray.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Copies exactly size() bytes, so a zero byte inside the data takes part in a comparison. Building
// the string from the pointer alone would stop at the first zero.
std::string str(const KxByteArray& a)
{
    return std::string(a.constData(), size_t(a.size()));
}

// Equal addresses mean one common block. Equal contents are not enough: a detached copy with the
// same bytes gives false.
bool shares(const KxByteArray& a, const KxByteArray& b)
{
    return a.constData() == b.constData();
}

} // namespace

TEST(KxByteArray, NullEmptyAndSharing)
{
    struct Case {
        const char* name;
        std::function<KxByteArray()> make;
        bool isNull;
        int size;
    };
    // An empty array need not be null. Construction from "" gives a non-null array, yet assigning
    // "" gives a null one; clear() ends null, while resize(0) and removing all bytes end non-null.
    // Code that asks whether there is any data should therefore use isEmpty().
    const Case cases[] = {
        {"default", [] { return KxByteArray(); }, true, 0},
        {"empty C string", [] { return KxByteArray(""); }, false, 0},
        {"null pointer", [] { return KxByteArray(static_cast<const char*>(nullptr), 4); }, true, 0},
        {"assigned empty text", [] { KxByteArray a("x"); a = ""; return a; }, true, 0},
        {"assigned text", [] { KxByteArray a; a = "ab"; return a; }, false, 2},
        {"resize(0)", [] { KxByteArray a("abc"); a.resize(0); return a; }, false, 0},
        {"n copies, n = 0", [] { return KxByteArray('x', 0); }, false, 0},
        {"n copies", [] { return KxByteArray('x', 3); }, false, 3},
        {"clear", [] { KxByteArray a("abc"); a.clear(); return a; }, true, 0},
        {"remove all", [] { KxByteArray a("abc"); a.remove(0, 3); return a; }, false, 0},
    };
    for (const Case& c : cases) {
        const KxByteArray a = c.make();
        EXPECT_EQ(a.isNull(), c.isNull) << c.name;
        EXPECT_EQ(a.size(), c.size) << c.name;
        EXPECT_EQ(a.isEmpty(), c.size == 0) << c.name;
        // Even a null array must hand out a readable pointer to a 0 byte, because callers pass
        // constData() on as a C string.
        EXPECT_EQ(a.constData()[a.size()], '\0') << c.name;
    }

    KxByteArray a("hello");
    KxByteArray b = a;
    EXPECT_TRUE(shares(a, b));
    b.append('!');
    EXPECT_EQ(str(a), "hello");
    EXPECT_EQ(str(b), "hello!");
    KxByteArray c = a;
    c.data()[0] = 'j';  // the writable pointer detaches first
    EXPECT_EQ(str(a), "hello");
    EXPECT_EQ(str(c), "jello");
    // A length beyond the end is cut to the size, 10 to 5 here. The piece is then the whole array,
    // so it shares the block instead of copying it.
    EXPECT_TRUE(shares(a.left(10), a));
    EXPECT_TRUE(shares(a.mid(0), a));
    KxByteArray own = a.clone();
    EXPECT_FALSE(shares(own, a));
    EXPECT_EQ(str(own), "hello");
}

TEST(KxByteArray, BinaryDataKeepsItsLeadingZero)
{
    // The data starts with 0, so the length has to be passed: counting up to the first zero would
    // give an empty array. The pieces taken below must go by size too, as right(2) is the bytes 0
    // and 2, or "0002" in hex.
    const char data[] = {0, 1, 0, 2};
    const KxByteArray a(data, 4);
    EXPECT_EQ(a.size(), 4);
    EXPECT_EQ(a.left(2).size(), 2);
    EXPECT_EQ(a.right(2).toHex().constData(), std::string("0002"));
    EXPECT_EQ(a.mid(2, 2).size(), 2);
    EXPECT_EQ(a.toHex().constData(), std::string("00010002"));
}

TEST(KxByteArray, HexText)
{
    struct Case {
        std::string hex;
        std::string bytes;
    };
    // Digits pair up from the right end, and characters that are not hex digits are skipped. So
    // "ab1" splits into a and b1, giving the bytes 0a b1, and "a b-1" gives the same two.
    const Case cases[] = {
        {"00ab10", std::string("\x00\xab\x10", 3)},
        {"ab1", "\x0a\xb1"},
        {"a b-1", "\x0a\xb1"},
        {"AB", "\xab"},
        {"xyz", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(KxByteArray::fromHex(KxByteArray(c.hex.c_str()))), c.bytes) << c.hex;
    // Text without a single hex digit decodes to an empty array that is not null, so isNull()
    // can't be used to detect bad input.
    EXPECT_FALSE(KxByteArray::fromHex(KxByteArray("xyz")).isNull());
    EXPECT_EQ(str(KxByteArray("\x00\xab\x10", 3).toHex()), "00ab10");
}

TEST(KxByteArray, Searches)
{
    struct Case {
        const char* text;
        std::function<int(const KxByteArray&)> query;
        int expected;
        const char* what;
    };
    // A negative start counts from the end: -1 in "abcb" becomes 3, and -100 is still below 0
    // afterwards, so the search begins at 0. Backward searches treat a start past the end in two
    // ways: for a single character 99 is cut to the last position, but for a text a start of 6 in
    // five bytes finds nothing. Yes or no answers are mapped to 1 and 0 to fit the int column.
    const Case cases[] = {
        {"abcb", [](const KxByteArray& a) { return a.indexOf("b", 2); }, 3, "indexOf(b, 2)"},
        {"abcb", [](const KxByteArray& a) { return a.indexOf('b', -1); }, 3, "indexOf('b', -1)"},
        {"abcb", [](const KxByteArray& a) { return a.indexOf("cb", -100); }, 2, "indexOf(cb, -100)"},
        {"abcb", [](const KxByteArray& a) { return a.indexOf('a', 4); }, -1, "indexOf('a', size)"},
        {"abcb", [](const KxByteArray& a) { return a.indexOf("", 4); }, 4, "indexOf(empty, size)"},
        {"abcb", [](const KxByteArray& a) { return a.indexOf("bcbx", 0); }, -1, "indexOf(too long)"},
        {"abc", [](const KxByteArray& a) { return a.lastIndexOf('c', -1); }, 2, "lastIndexOf('c', -1)"},
        {"abc", [](const KxByteArray& a) { return a.lastIndexOf('c', 99); }, 2, "lastIndexOf('c', 99)"},
        {"abc", [](const KxByteArray& a) { return a.lastIndexOf('c', 1); }, -1, "lastIndexOf('c', 1)"},
        {"abcbc", [](const KxByteArray& a) { return a.lastIndexOf("bc", -1); }, 3, "lastIndexOf(bc, -1)"},
        {"abcbc", [](const KxByteArray& a) { return a.lastIndexOf("bc", 2); }, 1, "lastIndexOf(bc, 2)"},
        {"abcbc", [](const KxByteArray& a) { return a.lastIndexOf("bc", 6); }, -1, "lastIndexOf(bc, > size)"},
        {"abcbc", [](const KxByteArray& a) { return a.lastIndexOf(KxByteArray("abcbcx")); }, -1,
         "lastIndexOf(longer)"},
        {"abcbc", [](const KxByteArray& a) { return a.lastIndexOf(KxByteArray("ab")); }, 0, "lastIndexOf(ab)"},
        {"", [](const KxByteArray& a) { return a.contains('\0') ? 1 : 0; }, 0, "empty contains 0"},
        {"ab", [](const KxByteArray& a) { return a.contains("b") ? 1 : 0; }, 1, "contains(b)"},
        {"ab", [](const KxByteArray& a) { return a.endsWith("ab") ? 1 : 0; }, 1, "endsWith(ab)"},
        {"ab", [](const KxByteArray& a) { return a.endsWith("xab") ? 1 : 0; }, 0, "endsWith(longer)"},
        {"ab", [](const KxByteArray& a) { return a.endsWith(static_cast<const char*>(nullptr)) ? 1 : 0; }, 1,
         "endsWith(null)"},
        {"ab", [](const KxByteArray& a) { return a.endsWith('b') ? 1 : 0; }, 1, "endsWith('b')"},
        {"", [](const KxByteArray& a) { return a.endsWith('\0') ? 1 : 0; }, 0, "empty endsWith 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.query(KxByteArray(c.text)), c.expected) << c.text << ": " << c.what;

    // The rolling hash over a long needle (more than 32 bytes) and a long text.
    std::string text(500, 'a');
    // The needle is 41 bytes, 40 times 'a' and a 'b'. It replaces equally long pieces at 100 and
    // 300, so the text stays 500 bytes with a 'b' at 140 and 340. Elsewhere a window of 41 bytes
    // is nearly equal to the needle, which makes a wrong hash update or a skipped comparison show
    // up.
    const std::string needle = std::string(40, 'a') + "b";
    text.replace(100, needle.size(), needle);
    text.replace(300, needle.size(), needle);
    const KxByteArray hay(text.c_str());
    EXPECT_EQ(hay.lastIndexOf(needle.c_str()), 300);
    // The start limits where a match begins, not where it ends: 299 rules out the match at 300 and
    // leaves the one at 100.
    EXPECT_EQ(hay.lastIndexOf(needle.c_str(), 299), 100);
    EXPECT_EQ(hay.indexOf(needle.c_str()), 100);
}

TEST(KxByteArray, PiecesAndEdits)
{
    struct Case {
        const char* text;
        std::function<KxByteArray(KxByteArray)> edit;
        std::string expected;
        const char* what;
    };
    // A negative position in mid() is not counted from the end. The range is laid out first and
    // then cut to the text: mid(-1, 2) covers -1 and 0 and yields "a", mid(-5, 2) lies wholly
    // before the text. Inserting past the end fills the gap with spaces, two of them for position
    // 4 in "ab". The cases that insert, prepend or append the array's own bytes matter because the
    // edit may move or overwrite its source while it still has to read it.
    const Case cases[] = {
        {"abc", [](KxByteArray a) { return a.left(-1); }, "", "left(-1)"},
        {"abc", [](KxByteArray a) { return a.left(2); }, "ab", "left(2)"},
        {"abc", [](KxByteArray a) { return a.right(1); }, "c", "right(1)"},
        {"abc", [](KxByteArray a) { return a.mid(-1, 2); }, "a", "mid(-1, 2)"},
        {"abc", [](KxByteArray a) { return a.mid(1); }, "bc", "mid(1)"},
        {"abc", [](KxByteArray a) { return a.mid(1, 100); }, "bc", "mid(1, 100)"},
        {"abc", [](KxByteArray a) { return a.mid(-5, 2); }, "", "mid before the start"},
        {"ab", [](KxByteArray a) { return a.insert(4, "z"); }, "ab  z", "insert past the end"},
        {"ab", [](KxByteArray a) { return a.insert(1, "xy"); }, "axyb", "insert inside"},
        {"ab", [](KxByteArray a) { return a.insert(-1, 'x'); }, "ab", "insert(-1)"},
        {"ab", [](KxByteArray a) { return a.insert(0, ""); }, "ab", "insert empty"},
        {"ab", [](KxByteArray a) { return a.insert(1, a); }, "aabb", "insert into itself"},
        {"abc", [](KxByteArray a) { return a.remove(-1, 1); }, "abc", "remove(-1, 1)"},
        {"abc", [](KxByteArray a) { return a.remove(1, 100); }, "a", "remove(1, 100)"},
        {"abc", [](KxByteArray a) { return a.remove(1, 1); }, "ac", "remove(1, 1)"},
        {"abc", [](KxByteArray a) { return a.remove(1, 0); }, "abc", "remove(1, 0)"},
        {"bc", [](KxByteArray a) { return a.prepend('a'); }, "abc", "prepend(char)"},
        {"c", [](KxByteArray a) { return a.prepend(KxByteArray("ab")); }, "abc", "prepend(array)"},
        {"ab", [](KxByteArray a) { return a.prepend(a.constData() + 1, 1); }, "bab", "prepend own bytes"},
        {"ab", [](KxByteArray a) { return a.append(a); }, "abab", "append itself"},
        {"ab", [](KxByteArray a) { return a.append(a.constData(), -1); }, "abab", "append own C string"},
        {"ab", [](KxByteArray a) { return a.append(static_cast<const char*>(nullptr)); }, "ab", "append null"},
        {"", [](KxByteArray a) { return a += KxByteArray("xy"); }, "xy", "empty += array"},
    };
    for (const Case& c : cases) {
        const KxByteArray result = c.edit(KxByteArray(c.text));
        EXPECT_EQ(str(result), c.expected) << c.text << ": " << c.what;
        EXPECT_EQ(result.constData()[result.size()], '\0') << c.what;
    }

    // An empty array that takes another one shares it.
    const KxByteArray source("xy");
    KxByteArray empty("");
    // Checked by address, since the contents would be equal after a plain copy as well.
    empty.append(source);
    EXPECT_TRUE(shares(empty, source));
}

TEST(KxByteArray, ElementReferences)
{
    KxByteArray a("abc");
    const KxByteArray shared = a;
    // Writing past the end grows the array: index 5 turns 3 bytes into 6. The write must detach
    // before it grows, or the other holder of the block would see it.
    a[5] = 'z';
    EXPECT_EQ(a.size(), 6);
    EXPECT_EQ(a.at(5), 'z');
    EXPECT_EQ(str(shared), "abc");

    a[0] = 'A';
    EXPECT_EQ(a.at(0), 'A');
    EXPECT_EQ(char(a[100]), '\0');  // reading past the end gives 0 and changes nothing
    EXPECT_EQ(a.size(), 6);
    a[-1] = 'x';  // no such byte: nothing is written
    EXPECT_EQ(a.size(), 6);
    EXPECT_TRUE(a[0] == 'A');
    EXPECT_TRUE(a[1] < 'c');
    EXPECT_TRUE(a[1] >= 'b');
    // Both sides are element references. The assignment has to copy the byte 'A' into position 1,
    // not make the left side refer to position 0.
    a[1] = a[0];
    EXPECT_EQ(a.at(1), 'A');
    KxByteArray high("\xF0");
    // 0xF0 is -16 as a signed char and so less than 'a', which is 97; as an unsigned value it
    // would be 240 and the test would fail.
    EXPECT_TRUE(high[0] < 'a');  // compared as a signed char
}

TEST(KxByteArray, Capacities)
{
    // Appending byte by byte from null: 17, then 18 at the 18th byte.
    KxByteArray grown;
    std::vector<int> capacities;
    for (int i = 0; i < 19; ++i) {
        grown.append('x');
        capacities.push_back(grown.capacity());
    }
    // Entry i holds the capacity at size i + 1. The first append reserves 17 bytes, which last up
    // to the 17th; after that two appends in a row get a capacity equal to the new size, with no
    // spare room.
    EXPECT_EQ(capacities[0], 17);
    EXPECT_EQ(capacities[16], 17);
    EXPECT_EQ(capacities[17], 18);
    EXPECT_EQ(capacities[18], 19);

    // The growth rule through appends to a null array.
    struct Grow {
        int size;
        int capacity;
    };
    // The spare room beyond the size is 16, 0, 16, 64 and 4096 bytes for these five sizes, so it
    // does not rise evenly with the size.
    for (const Grow& g : {Grow{1, 17}, Grow{12, 12}, Grow{28, 44}, Grow{44, 108}, Grow{4076, 8172}}) {
        KxByteArray a;
        a.append(std::string(size_t(g.size), 'q').c_str(), g.size);
        EXPECT_EQ(a.capacity(), g.capacity) << "size " << g.size;
    }

    KxByteArray r;
    r.resize(100);
    EXPECT_EQ(r.capacity(), 100);  // a null array gets exactly what it asks for
    r.resize(90);
    // Kept just to compare addresses: 60 is still more than half of 100, so the same block must
    // stay in use.
    const char* block = r.constData();
    r.resize(60);
    EXPECT_EQ(r.capacity(), 100);
    EXPECT_EQ(r.constData(), block);
    r.resize(90);
    r.resize(10);
    // The new block has 16 spare bytes, 10 + 16 = 26, and squeeze() then gives those up.
    EXPECT_EQ(r.capacity(), 26);  // less than half used: shrunk
    r.squeeze();
    EXPECT_EQ(r.capacity(), 10);
}

TEST(KxAtomicInt, CountsUpAndDown)
{
    // ref() tells whether the count is nonzero after the step: -1 goes to 0 and gives false, 0
    // goes to 1 and gives true. deref() brings it back to 0 and reports that, which is how an
    // owner learns that it was the last.
    KxAtomicInt counter(-1);
    EXPECT_FALSE(counter.ref());
    EXPECT_TRUE(counter.ref());
    EXPECT_EQ(counter.deref(), 0);
    EXPECT_TRUE(counter != 1);
    KxAtomicInt copy;
    copy = counter;
    EXPECT_EQ(int(copy), 0);
}

TEST(KxByteArray, CopiesDetachAcrossThreads)
{
    // Every thread copies one shared array, changes its copy and checks that
    // the original never changes; copies also travel between threads.
    const KxByteArray original("shared-bytes");
    constexpr int kThreads = 4;
    constexpr int kRounds = 5000;
    std::vector<KxByteArray> handOver(kThreads);
    std::vector<std::thread> threads;
    // One element per thread, so no lock is needed, and the main thread reads them after the
    // joins.
    std::vector<int> failures(kThreads, 0);
    for (int id = 0; id < kThreads; ++id) {
        threads.emplace_back([&, id] {
            for (int i = 0; i < kRounds; ++i) {
                KxByteArray copy = original;
                // Each thread adds a different letter, 'a' to 'd'. If two copies wrongly shared a
                // block, one thread would find another's letter in its text.
                copy.append(char('a' + id));
                copy[0] = 'S';
                if (str(copy) != std::string("Shared-bytes") + char('a' + id) || str(original) != "shared-bytes")
                    ++failures[size_t(id)];
                KxByteArray kept = copy.left(6);
                handOver[size_t(id)] = kept;  // released later by whoever holds it last
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int id = 0; id < kThreads; ++id) {
        EXPECT_EQ(failures[size_t(id)], 0);
        EXPECT_EQ(str(handOver[size_t(id)]), "Shared");
    }
}
