// Runs with the process's ANSI code page set to CP1252 (see CMakeLists.txt),
// a narrow charset that cannot hold most of Unicode.

#include "ansicodepage.h"
#include "kxstring.h"
#include "kxtextcodec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string u16(const KxString& s)
{
    return std::u16string(s.constString(), size_t(s.size()));
}

std::string bytes(const KxByteArray& a)
{
    return std::string(a.constData(), size_t(a.size()));
}

} // namespace

TEST(KxStringAnsi, NarrowCharsetLosesWhatItCannotHold)
{
    ASSERT_EQ(kxplat::ansiCharset(), "CP1252");

    struct Out {
        std::u16string text;
        std::string ansi;
    };
    const Out outs[] = {
        {u"caf\u00E9", "caf\xE9"},
        {u"\u20AC5", "\x80" "5"},                // the euro sign has a place in CP1252
        {u"a\u4E2Db", "a?b"},                    // a Chinese character has none
        {u"a\U0001F600b", "a?b"},                // one "?" for a surrogate pair
    };
    for (const Out& o : outs) {
        const KxString s(o.text.c_str());
        EXPECT_EQ(bytes(s.toCap()), o.ansi);
    }

    EXPECT_EQ(u16(KxString("caf\xE9", -1)), u"caf\u00E9");
    EXPECT_EQ(u16(KxString::fromAscii("\x80")), u"\u20AC");
    EXPECT_TRUE(KxString(u"caf\u00E9") == "caf\xE9");
    KxString s(u"x");
    s.append("\xE9");
    EXPECT_EQ(u16(s), u"x\u00E9");

    // Lenient input marks the byte CP1252 leaves undefined; strict input
    // stops before it.
    EXPECT_EQ(u16(KxString("ab\x81" "cd", -1)), u"ab\uFFFDcd");
    const KxTextCodec ansi(KxTextCodec::ANSI);
    EXPECT_EQ(u16(ansi.toUnicode("ab\x81" "cd", 5)), u"ab");
    EXPECT_EQ(u16(ansi.toUnicode("\xE9t\xE9", -1)), std::u16string(u"\u00E9t\u00E9\0", 4));
    EXPECT_EQ(bytes(ansi.fromUnicode(u"\u00E9", -1)), std::string("\xE9\0", 2));
}
