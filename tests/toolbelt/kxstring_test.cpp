/*
 * Pins down KxString, a UTF-16 string whose copies share a block until one is written, together
 * with KxTextCodec's conversions to and from bytes. Tables of cases drive much of it: a case holds
 * an input, usually a function to run on it, and the expected result, and a loop compares them.
 * Results pass through helpers that copy by size and, where a failure message must be readable,
 * through one that escapes units outside printable ASCII. The last test sends strings round a ring
 * of threads to show that a change to one copy stays out of the others.
 */
#include "kxstring.h"
#include "kxtextcodec.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Takes size() units rather than stopping at a 0 unit, so embedded zeros and a kept terminator are
// compared as well.
std::u16string u16(const KxString& s)
{
    return std::u16string(s.constString(), size_t(s.size()));
}

std::string bytes(const KxByteArray& a)
{
    return std::string(a.constData(), size_t(a.size()));
}

// Prints UTF-16 in failure messages.
std::string show(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            // An escape needs 7 chars at most: backslash, u, four digits, as a unit is no larger
            // than FFFF, and the closing 0.
            char hex[12];
            std::snprintf(hex, sizeof hex, "\\u%04X", unsigned(c));
            out += hex;
        }
    }
    return out;
}

} // namespace

TEST(KxString, NullEmptyAndSharing)
{
    struct Case {
        const char* name;
        std::function<KxString()> make;
        bool isNull;
        int size;
    };
    // Null and empty are kept apart. Appending empty text to a null string makes it non-null,
    // while appending a null string leaves it null; resize(0) keeps the string non-null and
    // clear() does not.
    const Case cases[] = {
        {"default", [] { return KxString(); }, true, 0},
        {"empty text, length -1", [] { return KxString(u"", -1); }, false, 0},
        {"empty wide text", [] { return KxString::fromWCharArray(L""); }, false, 0},
        {"null pointer", [] { return KxString(static_cast<const char16_t*>(nullptr)); }, true, 0},
        {"resize(0)", [] { KxString s(u"abc"); s.resize(0); return s; }, false, 0},
        {"clear", [] { KxString s(u"abc"); s.clear(); return s; }, true, 0},
        {"null + empty text", [] { KxString s; s.append(u""); return s; }, false, 0},
        {"null + null", [] { KxString s; s.append(KxString()); return s; }, true, 0},
        {"mid of null", [] { return KxString().mid(0); }, true, 0},
        {"right(0)", [] { return KxString(u"abc").right(0); }, false, 0},
        {"one unit", [] { return KxString(u'x'); }, false, 1},
    };
    for (const Case& c : cases) {
        const KxString s = c.make();
        EXPECT_EQ(s.isNull(), c.isNull) << c.name;
        EXPECT_EQ(s.size(), c.size) << c.name;
        EXPECT_EQ(s.isEmpty(), c.size == 0) << c.name;
        // The unit behind the text must be 0 even for a null string, so constString() has to point
        // to something readable in that case too.
        EXPECT_EQ(s.constString()[s.size()], 0) << c.name;
    }

    KxString a(u"hello");
    KxString b = a;
    EXPECT_EQ(a.constString(), b.constString());
    b.append(u'!');
    EXPECT_EQ(u16(a), u"hello");
    EXPECT_EQ(u16(b), u"hello!");
    KxString c = a;
    c.at(0) = u'j';  // the writable unit detaches first
    EXPECT_EQ(u16(a), u"hello");
    EXPECT_EQ(u16(c), u"jello");
    // A negative length means the whole string here, so the result shares the block. KxByteArray
    // differs: its left(-1) is empty.
    EXPECT_EQ(a.left(-1).constString(), a.constString());
    EXPECT_EQ(a.left(5).constString(), a.constString());
    EXPECT_EQ(a.toLower().constString(), a.constString());  // unchanged: shared
}

TEST(KxString, Capacities)
{
    // One unit at a time from null: new blocks at sizes 1, 10, 11, 12, 13, 14, 23.
    KxString s;
    std::vector<int> capacities;
    for (int i = 0; i < 24; ++i) {
        s.append(u'x');
        // The assert ends the test at the first capacity too small for its text, before the table
        // below is compared.
        ASSERT_GE(s.capacity(), s.size());
        capacities.push_back(s.capacity());
    }
    // Growth adds 8 spare units at sizes 1 and 14, none from 10 to 13, and 32 at size 23. A unit
    // is two bytes, so 8 and 32 units are the same 16 and 64 bytes of spare room that KxByteArray
    // shows.
    const std::pair<int, int> expected[] = {{1, 9}, {9, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 13},
                                            {14, 22}, {22, 22}, {23, 55}};
    for (const auto& [size, capacity] : expected)
        EXPECT_EQ(capacities[size_t(size - 1)], capacity) << "size " << size;

    // The growth rule: a one-unit string grown to n units at once.
    for (const auto& [n, capacity] : {std::pair{10, 10}, {20, 28}, {22, 54}, {100, 132}}) {
        KxString one(u"x");
        // One unit plus n - 1 units gives n in a single step. The way there matters: 22 units
        // reached one by one still sit in the block of 22 made at size 14, but a jump from 1 to 22
        // gets 54.
        one.append(KxString(std::u16string(size_t(n - 1), u'y').c_str()));
        EXPECT_EQ(one.capacity(), capacity) << "n " << n;
    }
}

TEST(KxString, QueriesAndPieces)
{
    using Query = std::function<int(const KxString&)>;
    struct Case {
        const char16_t* text;
        Query query;
        int expected;
        const char* what;
    };
    // One query below captures this string by reference, so it must outlive the loop that runs the
    // cases.
    const KxString ab(u"ab");
    // Negative starts differ by direction only in what they lead to: lastIndexOf('b', -2) in
    // "abcb" starts at 4 - 2 = 2 and goes back to 1, while indexOf from -7 is still negative after
    // adding the size and starts at 0. Empty text is the odd case. It is found at the start
    // position in "abcb", yet not in an empty string, although startsWith() accepts a null string.
    // An empty string also starts with the unit 0, which is its terminator.
    const Case cases[] = {
        {u"abcb", [](const KxString& s) { return s.indexOf(u'b', 2); }, 3, "indexOf('b', 2)"},
        {u"abcb", [](const KxString& s) { return s.indexOf(u'b', 4); }, -1, "indexOf(from = size)"},
        {u"abcb", [](const KxString& s) { return s.indexOf(u'b', -7); }, 1, "indexOf(negative from)"},
        {u"abcb", [](const KxString& s) { return s.indexOf(KxString(u"cb")); }, 2, "indexOf(cb)"},
        {u"abcb", [](const KxString& s) { return s.indexOf(KxString(u""), 2); }, 2, "indexOf(empty, 2)"},
        {u"", [](const KxString& s) { return s.indexOf(KxString(u"")); }, -1, "empty indexOf(empty)"},
        {u"abcb", [](const KxString& s) { return s.lastIndexOf(u'b'); }, 3, "lastIndexOf('b')"},
        {u"abcb", [](const KxString& s) { return s.lastIndexOf(u'b', -2); }, 1, "lastIndexOf('b', -2)"},
        {u"abcbc", [](const KxString& s) { return s.lastIndexOf(KxString(u"bc")); }, 3, "lastIndexOf(bc)"},
        {u"abcbc", [](const KxString& s) { return s.lastIndexOf(KxString(u"bc"), 2); }, 1, "lastIndexOf(bc, 2)"},
        {u"abc", [](const KxString& s) { return s.lastIndexOf(KxString(u""), 3); }, 3, "lastIndexOf(empty, size)"},
        {u"abc", [](const KxString& s) { return s.lastIndexOf(KxString(u"abcd")); }, -1, "lastIndexOf(longer)"},
        {u"abc", [](const KxString& s) { return s.contains(u'c'); }, 1, "contains('c')"},
        {u"", [](const KxString& s) { return s.contains(KxString(u"")); }, 0, "empty contains(empty)"},
        {u"abc", [](const KxString& s) { return s.startsWith(KxString(u"ab")); }, 1, "startsWith(ab)"},
        {u"abc", [](const KxString& s) { return s.startsWith(KxString()); }, 1, "startsWith(null)"},
        {u"", [](const KxString& s) { return s.startsWith(KxString(u"a")); }, 0, "empty startsWith(a)"},
        {u"", [](const KxString& s) { return s.startsWith(u'\0'); }, 1, "empty startsWith(0)"},
        {u"abc", [](const KxString& s) { return s.endsWith(KxString(u"bc")); }, 1, "endsWith(bc)"},
        {u"abc", [](const KxString& s) { return s.endsWith(KxString(u"xabc")); }, 0, "endsWith(longer)"},
        {u"abc", [](const KxString& s) { return s.endsWith(u'c'); }, 1, "endsWith('c')"},
        {u"ab", [](const KxString& s) { return s.compare(KxString(u"abc")) < 0; }, 1, "ab < abc"},
        {u"b", [](const KxString& s) { return s.compare(KxString(u"abc")) > 0; }, 1, "b > abc"},
        {u"b", [](const KxString& s) { return s.compare(KxString(u"b")); }, 0, "b == b"},
        {u"\u00E9", [](const KxString& s) { return s.compare(KxString(u"e")) > 0; }, 1, "units compare unsigned"},
        {u"ABC", [](const KxString& s) { return s.compareNoCase(KxString(u"abc")); }, 0, "ABC ~ abc"},
        {u"ABC", [](const KxString& s) { return s.compareNoCase(KxString(u"abd")) < 0; }, 1, "ABC ~< abd"},
        {u"ABC", [](const KxString& s) { return s.compareNoCase(KxString(u"ab")) > 0; }, 1, "ABC ~> ab"},
        {u"\u00C9T\u00C9", [](const KxString& s) { return s.compareNoCase(KxString(u"\u00E9t\u00E9")); }, 0,
         "non-ASCII case"},
        {u"ab", [&ab](const KxString& s) { return s == ab; }, 1, "== KxString"},
        {u"ab", [](const KxString& s) { return s == u"ab"; }, 1, "== units"},
        {u"ab", [](const KxString& s) { return s != "ab"; }, 0, "!= ANSI text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.query(KxString(c.text)), c.expected) << show(c.text) << ": " << c.what;

    // Searches stop at an embedded 0 unit, lastIndexOf and compare do not.
    const KxString embedded(u"ab\0cd", 5);
    // The units are a, b, 0, c, d. A forward search sees "ab" and the 0 itself, so 'c' at 3 is out
    // of its reach, while lastIndexOf starts behind the 0 and meets it.
    EXPECT_EQ(embedded.size(), 5);
    EXPECT_EQ(embedded.indexOf(u'c'), -1);
    EXPECT_EQ(embedded.indexOf(u'\0'), 2);
    EXPECT_FALSE(embedded.contains(KxString(u"cd")));
    EXPECT_EQ(embedded.lastIndexOf(u'c'), 3);
    // The text up to the 0 is equal, so the comparison has to go by the sizes, 5 against 2.
    EXPECT_NE(embedded, KxString(u"ab"));

    struct Piece {
        const char16_t* text;
        std::function<KxString(const KxString&)> take;
        const char16_t* expected;
        const char* what;
    };
    const Piece pieces[] = {
        {u"abc", [](const KxString& s) { return s.left(-1); }, u"abc", "left(-1)"},
        {u"abc", [](const KxString& s) { return s.left(3); }, u"abc", "left(size)"},
        {u"abc", [](const KxString& s) { return s.left(1); }, u"a", "left(1)"},
        {u"abc", [](const KxString& s) { return s.right(2); }, u"bc", "right(2)"},
        {u"abc", [](const KxString& s) { return s.mid(1); }, u"bc", "mid(1)"},
        {u"abc", [](const KxString& s) { return s.mid(-1, 2); }, u"a", "mid(-1, 2)"},
        {u"abc", [](const KxString& s) { return s.mid(1, 99); }, u"bc", "mid(1, 99)"},
        {u"abc", [](const KxString& s) { return s.mid(-4, 2); }, u"", "mid before the start"},
        {u"a\u00C9\u0391z", [](const KxString& s) { return s.toLower(); }, u"a\u00E9\u03B1z", "toLower"},
        {u"a\u00E9\u00DFz", [](const KxString& s) { return s.toUpper(); }, u"A\u00C9\u00DFZ", "toUpper"},
    };
    for (const Piece& p : pieces)
        EXPECT_EQ(show(u16(p.take(KxString(p.text)))), show(p.expected)) << p.what;
    // Starting at the end gives a null string, but a range wholly before the start gives an empty
    // one that is not null. Callers that want to know whether anything was cut out should test
    // isEmpty().
    EXPECT_TRUE(KxString(u"abc").mid(3).isNull());
    EXPECT_FALSE(KxString(u"abc").mid(-4, 2).isNull());
}

TEST(KxString, Edits)
{
    struct Case {
        const char16_t* text;
        std::function<void(KxString&)> edit;
        const char16_t* expected;
        const char* what;
    };
    // Negative positions count from the end here, unlike in KxByteArray, where insert(-1) does
    // nothing: -1 in "ab" becomes 1 and gives "axb", while -3 is still negative and changes
    // nothing. Positions past the end are filled up with spaces. replace() goes on behind the text
    // it has put in, so "aaa" with "aa" to "b" gives "ba". Cases that use the string as its own
    // argument check that the source is still readable while the block changes.
    const Case cases[] = {
        {u"ab", [](KxString& s) { s.insert(5, u'x'); }, u"ab   x", "insert unit past the end"},
        {u"ab", [](KxString& s) { s.insert(-1, u'x'); }, u"axb", "insert unit at -1"},
        {u"ab", [](KxString& s) { s.insert(-3, u'x'); }, u"ab", "insert unit before the start"},
        {u"ab", [](KxString& s) { s.insert(2, u'x'); }, u"abx", "insert unit at the end"},
        {u"ab", [](KxString& s) { s.insert(1, KxString(u"xy")); }, u"axyb", "insert text"},
        {u"ab", [](KxString& s) { s.insert(4, KxString(u"xy")); }, u"ab  xy", "insert text past the end"},
        {u"ab", [](KxString& s) { s.insert(1, s); }, u"aabb", "insert itself"},
        {u"ab", [](KxString& s) { s.insert(1, s.constString() + 1, 1); }, u"abb", "insert own units"},
        {u"abcd", [](KxString& s) { s.remove(1, 2); }, u"ad", "remove(1, 2)"},
        {u"abcd", [](KxString& s) { s.remove(-1, 1); }, u"abc", "remove(-1, 1)"},
        {u"abcd", [](KxString& s) { s.remove(1, 100); }, u"a", "remove(1, 100)"},
        {u"abcd", [](KxString& s) { s.remove(1, 0); }, u"abcd", "remove(1, 0)"},
        {u"abcd", [](KxString& s) { s.remove(-9, 1); }, u"abcd", "remove before the start"},
        {u"abab", [](KxString& s) { s.replace(KxString(u"ab"), KxString(u"x")); }, u"xx", "replace shrinking"},
        {u"aaa", [](KxString& s) { s.replace(KxString(u"aa"), KxString(u"b")); }, u"ba", "replace goes on behind"},
        {u"a.b", [](KxString& s) { s.replace(KxString(u"."), KxString(u"::")); }, u"a::b", "replace growing"},
        {u"ab", [](KxString& s) { s.replace(KxString(u""), KxString(u"x")); }, u"ab", "replace empty"},
        {u"ab", [](KxString& s) { s.replace(KxString(u"ab"), KxString(u"")); }, u"", "replace all away"},
        {u"ab", [](KxString& s) { s.replace(s, KxString(u"<>")); }, u"<>", "replace itself"},
        {u"aBAb", [](KxString& s) { s.replaceNoCase(KxString(u"ab"), KxString(u"-")); }, u"--", "replaceNoCase"},
        {u"ab", [](KxString& s) { s.append(s); }, u"abab", "append itself"},
        {u"ab", [](KxString& s) { s.append(s.constString()); }, u"abab", "append own units"},
        {u"ab", [](KxString& s) { s += "cd"; }, u"abcd", "append ANSI text"},
        {u"ab", [](KxString& s) { s.resize(1); }, u"a", "resize smaller"},
    };
    for (const Case& c : cases) {
        KxString s(c.text);
        // This copy makes the block shared before the edit runs, so each case also tests
        // detaching. An edit that wrote in place would change the copy and fail the last check of
        // the loop.
        const KxString before = s;
        c.edit(s);
        EXPECT_EQ(show(u16(s)), show(c.expected)) << c.what;
        EXPECT_EQ(s.constString()[s.size()], 0) << c.what;
        EXPECT_EQ(u16(before), c.text) << c.what << " changed a copy";
    }
    KxString empty(u"");
    empty.replace(KxString(u"a"), KxString(u"b"));
    EXPECT_TRUE(empty.isEmpty());
}

TEST(KxString, NumbersBothWays)
{
    struct Format {
        int value;
        int base;
        const char16_t* text;
    };
    // Only base 10 shows a sign. The other bases here write the 32 bits as an unsigned number, so
    // -1 is ffffffff in base 16 and 4294967295 written with ternary digits in base 3. INT_MIN
    // needs care in base 10, since its positive value does not fit in an int. Base 1 gives empty
    // text.
    const Format formats[] = {
        {0, 10, u"0"},
        {123, 10, u"123"},
        {-45, 10, u"-45"},
        {INT_MIN, 10, u"-2147483648"},
        {255, 16, u"ff"},
        {-1, 16, u"ffffffff"},
        {-1, 2, u"11111111111111111111111111111111"},
        {INT_MIN, 2, u"10000000000000000000000000000000"},
        {-1, 3, u"102002022201221111210"},
        {35, 36, u"z"},
        {5, 1, u""},
    };
    for (const Format& f : formats)
        EXPECT_EQ(show(u16(KxString::number(f.value, f.base))), show(f.text)) << f.value << " base " << f.base;

    struct Parse {
        const char16_t* text;
        int int32;
        bool okInt32;
        unsigned uint32;
        bool okUInt32;
    };
    // Empty text counts as a valid 0, but a sign or a space makes the text invalid. Length alone
    // is no overflow: 21 leading zeros before 42 are fine. 4294967296 is 2 to the power of 32 and
    // would wrap to 0, so the flag is what tells it from a real zero.
    const Parse parses[] = {
        {u"123", 123, true, 123u, true},
        {u"", 0, true, 0u, true},
        {u"-1", 0, false, 0u, false},
        {u"1a", 0, false, 0u, false},
        {u" 1", 0, false, 0u, false},
        {u"+1", 0, false, 0u, false},
        {u"2147483647", INT_MAX, true, 2147483647u, true},
        {u"2147483648", 0, false, 2147483648u, true},
        {u"4294967295", 0, false, 4294967295u, true},
        {u"4294967296", 0, false, 0u, false},
        {u"00000000000000000000042", 42, true, 42u, true},
        {u"99999999999999999999999", 0, false, 0u, false},
    };
    for (const Parse& p : parses) {
        // Starts as the opposite of the expected flag, so a conversion that forgets to write it
        // fails the check.
        bool ok = !p.okInt32;
        EXPECT_EQ(KxString(p.text).toInt32(&ok), p.int32) << show(p.text);
        EXPECT_EQ(ok, p.okInt32) << show(p.text);
        ok = !p.okUInt32;
        EXPECT_EQ(KxString(p.text).toUInt32(&ok), p.uint32) << show(p.text);
        EXPECT_EQ(ok, p.okUInt32) << show(p.text);
    }
    // The flag is optional, and the conversion must work without one.
    EXPECT_EQ(KxString(u"7").toInt32(), 7);
}

TEST(KxString, Utf8AndWideConversions)
{
    struct Strict {
        std::string in;
        int len;
        std::u16string out;
        const char* what;
    };
    // Strict decoding keeps what came before the first bad sequence and drops the rest, even valid
    // text: "cd" after the byte FF is lost. A length of -1 takes in the terminator, so "ab"
    // becomes three units, the last one 0.
    const Strict stricts[] = {
        {"ab\xFF" "cd", 5, u"ab", "a bad byte ends the text"},
        {"ab\xE4\xB8", 4, u"ab", "a cut character is dropped"},
        {"a\xE4\xB8\xAD", 4, u"a\u4E2D", "three-byte character"},
        {"\xF0\x9F\x98\x80", 4, u"\U0001F600", "four bytes: a surrogate pair"},
        {"\xC0\xAF", 2, u"", "overlong form"},
        {"\xED\xA0\x80", 3, u"", "encoded surrogate"},
        {"ab", -1, std::u16string(u"ab\0", 3), "length -1 keeps the terminator"},
    };
    const KxTextCodec utf8(KxTextCodec::UTF8);
    for (const Strict& c : stricts) {
        const KxString s = utf8.toUnicode(c.in.c_str(), c.len);
        EXPECT_EQ(show(u16(s)), show(c.out)) << c.what;
        // Input that yields no text, such as the overlong form, still gives a non-null string. A
        // null result comes from a length of 0, as checked after the loop.
        EXPECT_FALSE(s.isNull()) << c.what;
    }
    EXPECT_TRUE(utf8.toUnicode("ab", 0).isNull());
    // 65001 is the Windows code page number for UTF-8, and 0 selects the system's ANSI code page.
    EXPECT_EQ(utf8.codepage(), 65001);
    EXPECT_EQ(KxTextCodec(KxTextCodec::ANSI).codepage(), 0);
    // A codec made from the value 2 can be constructed, but it reports code page -1 and converts
    // to null in both directions.
    const KxTextCodec none(static_cast<KxTextCodec::Encoding>(2));
    EXPECT_EQ(none.codepage(), -1);
    EXPECT_TRUE(none.toUnicode("ab", 2).isNull());
    EXPECT_TRUE(none.fromUnicode(u"ab", 2).isNull());

    // Lenient input: one U+FFFD per bad sequence.
    EXPECT_EQ(show(u16(KxString::fromUtf8("ab\xFF" "cd"))), show(u"ab\uFFFDcd"));

    // Out, with characters beyond the BMP and a lone surrogate.
    const KxString mixed(u"a\u4E2D\U0001F600");
    // Four units for three characters, as the last takes a surrogate pair. In UTF-8 they need 1 +
    // 3 + 4 = 8 bytes.
    EXPECT_EQ(mixed.size(), 4);
    EXPECT_EQ(bytes(mixed.toUtf8()), "a\xE4\xB8\xAD\xF0\x9F\x98\x80");
    // A high surrogate without its partner has no UTF-8 form, so the bytes of U+FFFD take its
    // place and the x after it is kept.
    EXPECT_EQ(bytes(KxString(u"\xD800x").toUtf8()), "\xEF\xBF\xBD" "x");
    EXPECT_EQ(show(u16(KxString::fromUtf8(bytes(mixed.toUtf8()).c_str()))), show(u16(mixed)));
    // The string is empty but not null, yet its UTF-8 form is null: the difference does not
    // survive the conversion.
    EXPECT_TRUE(KxString(u"").toUtf8().isNull());
    EXPECT_EQ(bytes(utf8.fromUnicode(u"ab", -1)), std::string("ab\0", 3));

    // Long text goes through whole.
    const std::u16string longText(5000, u'\u00E9');
    const KxByteArray longBytes = utf8.fromUnicode(longText.c_str(), int(longText.size()));
    EXPECT_EQ(longBytes.size(), 10000);
    EXPECT_EQ(u16(utf8.toUnicode(longBytes.constData(), longBytes.size())), longText);

    // wchar_t is UTF-32 here.
    const KxString wide = KxString::fromWCharArray(L"a\U0001F600b");
    // Three wide characters become four units, because the middle one is split into a surrogate
    // pair.
    EXPECT_EQ(show(u16(wide)), show(u"a\U0001F600b"));
    EXPECT_EQ(KxString::fromWCharArray(L"abc", 2).size(), 2);

    // Case mapping leaves surrogate pairs alone and searches find them.
    const KxString emoji(u"X\U0001F600Y");
    EXPECT_EQ(show(u16(emoji.toLower())), show(u"x\U0001F600y"));
    // Positions count units, not characters: the pair takes 1 and 2, and Y stands at 3.
    EXPECT_EQ(emoji.indexOf(KxString(u"\U0001F600")), 1);
    EXPECT_EQ(emoji.lastIndexOf(KxString(u"\U0001F600Y")), 1);
}

TEST(KxString, CopiesDetachAcrossThreads)
{
    // Threads pass copies of strings to each other through one slot each,
    // change what they receive and check that no other copy ever changes.
    constexpr int kThreads = 4;
    constexpr int kRounds = 4000;
    const KxString original(u"shared text");
    // The lock guards the string object itself. One thread reads a slot while its neighbour
    // assigns to it, and sharing the block safely does not protect the object that points to it.
    struct Slot {
        std::mutex lock;
        KxString value;
    };
    Slot slots[kThreads];
    // Filled before the threads start, since a thread may read its slot before its neighbour has
    // put anything there.
    for (Slot& slot : slots)
        slot.value = original;
    std::vector<int> failures(kThreads, 0);

    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id) {
        threads.emplace_back([&, id] {
            for (int i = 0; i < kRounds; ++i) {
                KxString mine;
                {
                    // Held just long enough to take a copy. The edits below then run without a
                    // lock, while other threads may hold the same block.
                    std::lock_guard<std::mutex> guard(slots[id].lock);
                    mine = slots[id].value;
                }
                KxString changed = mine;
                // Three ways of writing in a row: the append makes 12 units, at(0) changes the
                // first, and remove(11, 1) takes the '!' off again. The result is "Shared text",
                // while mine and original must still read "shared text".
                changed.append(u'!');
                changed.at(0) = u'S';
                changed.remove(changed.size() - 1, 1);
                if (u16(mine) != u"shared text" || u16(changed) != u"Shared text" || u16(original) != u"shared text")
                    ++failures[size_t(id)];
                // Hand an untouched copy on, sometimes a fresh one.
                const KxString next = (i % 7 == 0) ? KxString(u"shared text") : mine;
                // The slots form a ring: thread 0 writes to slot 1 and thread 3 to slot 0. The
                // lock on the thread's own slot was released at the end of its inner block, so a
                // thread holds one lock at a time and the ring can't deadlock.
                std::lock_guard<std::mutex> guard(slots[(id + 1) % kThreads].lock);
                // The assignment lets go of the string that was in the slot, so a block may be
                // freed by a thread other than the one that made it.
                slots[(id + 1) % kThreads].value = next;
            }
        });
    }
    // The counts are read after all joins. A std::thread destroyed while still joinable would end
    // the program.
    for (std::thread& t : threads)
        t.join();
    for (int id = 0; id < kThreads; ++id)
        EXPECT_EQ(failures[size_t(id)], 0);
}
