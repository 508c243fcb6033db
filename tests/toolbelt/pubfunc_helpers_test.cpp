/*
 * Checks the free functions of pubfunc against literal expectations, from bitrate steps and hex
 * text to BMP output and raising a window. The tests share no state with each other. The BMP test
 * writes into temporary directories and decodes the raw bytes with two small little-endian
 * readers, so the layout is judged without any header struct. The window test creates a QWidget,
 * so a QApplication must exist before the tests run.
 */
#include "pubfunc.h"

#include "tempdir.h"
#include "unicode.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Starts at the highest byte and shifts down, so 78 56 34 12 gives 0x12345678 on a host of either
// byte order. Without the unsigned cast a byte of 0x80 or more would be sign-extended over the
// bits above it. Four bytes must exist from the given position, so callers check the size first.
uint32_t le32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

uint16_t le16(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

} // namespace

TEST(Helpers, RecommendedBitrateAtEveryThreshold)
{
    // Each step is probed on both sides, such as 109 and 110, so a comparison that is off by one
    // shows up.
    const unsigned int table[][2] = {
        {0, 500},    {109, 500},   {110, 800},   {134, 800},  {135, 1000}, {199, 1000},
        {200, 1600}, {249, 1600},  {250, 2000},  {100000, 2000},
    };
    for (const auto& row : table)
        EXPECT_EQ(pubfunc::getRecommendBitrate(row[0]), row[1]) << row[0];
}

TEST(Helpers, SmallValues)
{
    EXPECT_TRUE(pubfunc::isLittleEndian());
    EXPECT_TRUE(pubfunc::isEqualValue(1.0f, 1.00005f));
    // The first value minus the second is negative here, so a comparison that forgot the absolute
    // value would call them equal.
    EXPECT_FALSE(pubfunc::isEqualValue(1.0f, 1.0002f));
    // A difference of 0.0001f already counts as unequal.
    EXPECT_FALSE(pubfunc::isEqualValue(0.0f, -0.0001f));

    // A 16-byte MD5 digest, and a longer input: every byte is written out, none cut.
    const unsigned char digest[16] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                      0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
    EXPECT_EQ(pubfunc::getHashString(reinterpret_cast<const char*>(digest), 16), "d41d8cd98f00b204e9800998ecf8427e");
    // 0xAB has its top bit set, so a signed char formatted without conversion would not come out
    // as two digits.
    const std::string long40(40, '\xAB');
    std::string expected;
    for (int i = 0; i < 40; ++i)
        expected += "ab";
    EXPECT_EQ(pubfunc::getHashString(long40.data(), 40), expected);
    EXPECT_EQ(pubfunc::getHashString(long40.data(), 0), "");
    EXPECT_EQ(pubfunc::getHashString(nullptr, 4), "");
}

TEST(Helpers, SplitKeepsEmptyPiecesAndAppends)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* separator;
        std::vector<std::wstring> pieces;
    };
    const Case cases[] = {
        {L"a||b", L"|", {L"a", L"", L"b"}},
        {L"|a|", L"|", {L"", L"a", L""}},
        {L"", L"|", {L""}},
        {L"a::b::", L"::", {L"a", L"b", L""}},
        {L"a|b", L"", {L"a|b"}},
    };
    for (const Case& c : cases) {
        // The list starts with an entry, so a split that cleared its output would be caught.
        std::vector<std::wstring> parts{L"kept"};
        pubfunc::splitWString(c.text, c.separator, parts);
        std::vector<std::wstring> expected{L"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(parts, expected) << kxplat::wideToUtf8(c.text);
    }
}

TEST(Helpers, SaveAsBmpWritesHeadersAndReplacesOldFiles)
{
    TempDir dir;
    const std::string path = dir.file("frame.bmp");
    writeFile(path, std::string(4096, 'x'));  // an older, larger file

    const int width = 2;
    const int height = 3;
    // 2 * 3 * 4 = 24 bytes; rows of 32-bit pixels are multiples of four bytes and need no padding.
    const std::string pixels(width * height * 4, '\x7F');
    ASSERT_TRUE(pubfunc::saveAsBMP(pixels.data(), pixels.size(), width, height, 32, kxplat::utf8ToWide(path).c_str()));

    const std::string bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 54 + pixels.size());  // nothing of the old tail is left
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // The headers take 14 + 40 = 54 bytes, so this file is 78 bytes long.
    EXPECT_EQ(le32(bytes, 2), 54 + pixels.size());
    EXPECT_EQ(le32(bytes, 6), 0u);
    EXPECT_EQ(le32(bytes, 10), 54u);
    EXPECT_EQ(le32(bytes, 14), 40u);
    EXPECT_EQ(static_cast<int32_t>(le32(bytes, 18)), width);
    EXPECT_EQ(static_cast<int32_t>(le32(bytes, 22)), -height);  // top-down rows
    EXPECT_EQ(le16(bytes, 26), 1);
    EXPECT_EQ(le16(bytes, 28), 32);
    for (size_t at = 30; at < 54; at += 4)
        EXPECT_EQ(le32(bytes, at), 0u) << at;
    EXPECT_EQ(bytes.substr(54), pixels);

    // A new file is private to the user.
    const std::string fresh = dir.file("fresh.bmp");
    ASSERT_TRUE(pubfunc::saveAsBMP(pixels.data(), pixels.size(), width, height, 32, kxplat::utf8ToWide(fresh).c_str()));
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A link at the name is replaced, not written through.
    TempDir elsewhere;
    const std::string linked = dir.file("linked.bmp");
    ASSERT_EQ(::symlink(elsewhere.file("planted.bmp").c_str(), linked.c_str()), 0);
    ASSERT_TRUE(pubfunc::saveAsBMP(pixels.data(), pixels.size(), width, height, 32, kxplat::utf8ToWide(linked).c_str()));
    // lstat looks at the name itself, where stat would follow a link and hide that it is still
    // there.
    ASSERT_EQ(::lstat(linked.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(::access(elsewhere.file("planted.bmp").c_str(), F_OK), 0);

    EXPECT_FALSE(pubfunc::saveAsBMP(pixels.data(), pixels.size(), width, height, 32,
                                    kxplat::utf8ToWide(dir.file("absent/frame.bmp")).c_str()));
    EXPECT_FALSE(pubfunc::saveAsBMP(nullptr, 16, width, height, 32, kxplat::utf8ToWide(path).c_str()));
}

TEST(Helpers, ForceWindowToTopRestoresWithoutMoving)
{
    pubfunc::forceWindowToTop(nullptr);  // ignored

    QWidget window;
    window.setGeometry(100, 120, 300, 200);
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    // Taken while minimized, so the comparison below covers the restore alone.
    const QRect before = window.geometry();
    pubfunc::forceWindowToTop(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
}
