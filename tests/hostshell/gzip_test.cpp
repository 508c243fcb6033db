// The bounded inflate: whole streams within the limit, gzip and zlib
// wrappers, damaged and cut streams, and streams beyond the limit refused
// as soon as their output passes it, without inflating the rest.
#include "gzip.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

using GZip::InflateStatus;

QByteArray gzipOf(const QByteArray& plain)
{
    QByteArray packed;
    EXPECT_TRUE(GZip::compress(plain, packed));
    return packed;
}

// Words that compress well but not to nothing.
QByteArray words(qsizetype bytes)
{
    QByteArray text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "word " + QByteArray::number(i % 97) + ' ';
    text.truncate(bytes);
    return text;
}

TEST(GZipTest, InflateIsBoundedAndSaysWhyItRefuses)
{
    const QByteArray plain = words(100000);
    const QByteArray packed = gzipOf(plain);
    // Damaged where inflation past 1000 bytes would reach: refused for its
    // size before the damage is seen.
    QByteArray damagedLate = packed;
    for (qsizetype i = packed.size() - 40; i < packed.size() - 8; ++i)
        damagedLate[i] = char(damagedLate[i] ^ 0x5A);
    struct Case {
        const char* what;
        QByteArray input;
        size_t limit;
        InflateStatus status;
        QByteArray output;
    };
    const Case cases[] = {
        {"within the limit", packed, 1u << 20, InflateStatus::Inflated, plain},
        {"exactly the limit", packed, size_t(plain.size()), InflateStatus::Inflated, plain},
        {"one byte beyond", packed, size_t(plain.size() - 1), InflateStatus::TooLarge, {}},
        {"far beyond", packed, 1000, InflateStatus::TooLarge, {}},
        {"bytes after the stream are ignored", packed + "tail", 1u << 20, InflateStatus::Inflated, plain},
        {"a zlib stream", qCompress(plain).mid(4), 1u << 20, InflateStatus::Inflated, plain},
        {"an empty stream", gzipOf({}), 1000, InflateStatus::Inflated, {}},
        {"an empty stream and no room", gzipOf({}), 0, InflateStatus::Inflated, {}},
        {"cut before its end", packed.left(packed.size() - 9), 1u << 20, InflateStatus::Damaged, {}},
        {"damaged late, within the limit", damagedLate, 1u << 20, InflateStatus::Damaged, {}},
        {"damaged late, beyond the limit", damagedLate, 1000, InflateStatus::TooLarge, {}},
        {"not a stream", "not a gzip stream", 1u << 20, InflateStatus::Damaged, {}},
        {"nothing", {}, 1u << 20, InflateStatus::Damaged, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray output = "stale";
        EXPECT_EQ(GZip::inflateBounded(c.input, output, c.limit), c.status);
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(GZip::uncompress(c.input, output, c.limit), c.status == InflateStatus::Inflated);
    }
}

// A bomb of 64 MiB in some 64 KiB: refused having inflated no more than the
// limit (its damaged end is never reached).
TEST(GZipTest, ABombIsRefusedWithoutInflatingTheRest)
{
    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray bomb(1 << 20, Qt::Uninitialized);
    stream.next_out = reinterpret_cast<Bytef*>(bomb.data());
    stream.avail_out = uInt(bomb.size());
    constexpr int kMegabytes = 64;
    for (int i = 0; i < kMegabytes; ++i) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = uInt(zeros.size());
        const bool last = i == kMegabytes - 1;
        ASSERT_EQ(deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH), last ? Z_STREAM_END : Z_OK);
    }
    bomb.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    ASSERT_LT(bomb.size(), 512 << 10);
    // The tail is garbage: a reader that went on would call it damaged.
    bomb.truncate(bomb.size() / 2);
    bomb += QByteArray(64, '\x7f');
    QByteArray output;
    EXPECT_EQ(GZip::inflateBounded(bomb, output, 1u << 20), InflateStatus::TooLarge);
    EXPECT_TRUE(output.isEmpty());
}

} // namespace
