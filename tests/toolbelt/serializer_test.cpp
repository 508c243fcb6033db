/*
 * Checks the binary serializers over memory and over files, and the XFile class that does the file
 * work. Values go through the Output calls into a List, or into the buffer of
 * XFileOutputSerializer and from there to disk. The tests look at the result from outside, by
 * copying the list or asking the system for the file size. Comparing that size with GetPos shows
 * how much is still held in the buffer. A writer has to be flushed, by a seek, Close or its
 * destructor, before the file is complete.
 */
#include "bufferinputserializer.h"
#include "bufferoutputserializer.h"
#include "sigslot.h"
#include "xfile.h"
#include "xfileoutputserializer.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// An empty list may have null data; with size 0 the range is then empty and the result is an empty
// vector.
std::vector<uint8_t> contents(const List<uint8_t>& list)
{
    return std::vector<uint8_t>(list.data(), list.data() + list.size());
}

// Widens byte by byte, which is right for ASCII paths only; a multi-byte UTF-8 character would
// become several wrong ones.
std::wstring widePath(const std::string& path)
{
    return std::wstring(path.begin(), path.end());
}

uint64_t fileSize(const std::string& path)
{
    struct stat st {};
    // The all-ones value marks a file that cannot be examined, so it stays distinct from an
    // existing file of size 0.
    return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : ~uint64_t(0);
}

// Deriving from has_slots is what lets the signal of the writer connect to it.
struct FailureCounter : sigslot::has_slots {
    void onIncompleteFlush() { ++count; }
    int count = 0;
};

} // namespace

TEST(Serializer, ValuesAreWrittenAsTheirBytes)
{
    // The writes take the base class, so the cases exercise the common interface and not one
    // particular writer. Multi-byte values are expected lowest byte first: 1.0f is 0x3F800000 and
    // comes out as 00 00 80 3F.
    struct Case {
        std::function<void(Serializer&)> write;
        std::vector<uint8_t> bytes;
        const char* what;
    };
    const Case cases[] = {
        {[](Serializer& s) { s.OutputByte(0xAB); }, {0xAB}, "OutputByte"},
        {[](Serializer& s) { s.OutputChar(-1); }, {0xFF}, "OutputChar"},
        {[](Serializer& s) { s.OutputWord(0x1234); }, {0x34, 0x12}, "OutputWord"},
        {[](Serializer& s) { s.OutputShort(-2); }, {0xFE, 0xFF}, "OutputShort"},
        {[](Serializer& s) { s.OutputDword(0x12345678); }, {0x78, 0x56, 0x34, 0x12}, "OutputDword"},
        {[](Serializer& s) { s.OutputLong(-1); }, {0xFF, 0xFF, 0xFF, 0xFF}, "OutputLong"},
        {[](Serializer& s) { s.OutputFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}, "OutputFloat"},
        {[](Serializer& s) { s.OutputQword(0x0102030405060708ull); }, {8, 7, 6, 5, 4, 3, 2, 1}, "OutputQword"},
        {[](Serializer& s) { s.OutputInt64(-1); }, std::vector<uint8_t>(8, 0xFF), "OutputInt64"},
        {[](Serializer& s) { s.OutputDouble(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, "OutputDouble"},
        {[](Serializer& s) { s.OutputByte(1).OutputWord(2); }, {1, 2, 0}, "chained"},
    };
    for (const Case& c : cases) {
        // Each case gets its own list, so the position must equal the number of bytes that case
        // wrote.
        List<uint8_t> list;
        BufferOutputSerializer out(list, 0);
        c.write(out);
        EXPECT_EQ(contents(list), c.bytes) << c.what;
        EXPECT_EQ(out.GetPos(), c.bytes.size()) << c.what;
    }

    // A reader ignores every output operation.
    const uint8_t data[4] = {1, 2, 3, 4};
    BufferInputSerializer in(data, 4);
    in.OutputDword(0).OutputDouble(2.0);
    EXPECT_EQ(in.GetPos(), 0u);
    EXPECT_EQ(data[0], 1);
    EXPECT_NE(in.IsLoading(), 0);
}

TEST(Serializer, MemoryReaderReadsWholeValuesOnly)
{
    // The bytes become EF BE 07, one whole word and a single byte left over for the short read
    // below.
    List<uint8_t> list;
    {
        BufferOutputSerializer out(list, 0);
        out.OutputWord(0xBEEF).OutputByte(7);
    }
    BufferInputSerializer in(list);
    uint16_t word = 0;
    EXPECT_TRUE(in.Serialize(&word, sizeof word));
    EXPECT_EQ(word, 0xBEEF);
    EXPECT_TRUE(in.DataPending());
    // Two bytes are wanted and 3 - 2 = 1 is left. The read fails as a whole and the position stays
    // at 2, which is why the one-byte read after it still succeeds.
    uint16_t tooMuch = 0;
    EXPECT_FALSE(in.Serialize(&tooMuch, sizeof tooMuch));  // one byte left: nothing read
    EXPECT_EQ(in.GetPos(), 2u);
    uint8_t byte = 0;
    EXPECT_TRUE(in.Serialize(&byte, 1));
    EXPECT_EQ(byte, 7);
    EXPECT_FALSE(in.DataPending());
    EXPECT_FALSE(in.Serialize(static_cast<void*>(nullptr), 0));
}

TEST(Serializer, SeeksReturnTheNewPosition)
{
    const uint8_t data[10] = {};
    struct Case {
        uint32_t start;
        int64_t offset;
        uint32_t origin;
        uint64_t reader;  // stops at both ends
        uint64_t writer;  // stops only at the start
    };
    // The data is ten bytes long. Five past the end gives 10 + 5 = 15 for the writer, while the
    // reader stops at 10. The huge offset shows the upper limit of the writer, the largest 32-bit
    // value.
    const Case cases[] = {
        {0, 20, Serializer::FromBegin, 10, 20},
        {0, -5, Serializer::FromBegin, 0, 0},
        {4, 3, Serializer::FromCurrent, 7, 7},
        {4, -3, Serializer::FromCurrent, 1, 1},
        {4, -30, Serializer::FromCurrent, 0, 0},
        {4, -2, Serializer::FromEnd, 8, 8},
        {4, 5, Serializer::FromEnd, 10, 15},
        {4, int64_t(1) << 50, Serializer::FromCurrent, 10, 0xFFFFFFFFu},
        {4, 1, 7, 4, 4},  // an unknown origin stays put
    };
    for (const Case& c : cases) {
        BufferInputSerializer in(data, 10);
        // Puts the reader at the absolute start first, so that seeks relative to the current
        // position have something to count from.
        in.Seek(c.start, Serializer::FromBegin);
        EXPECT_EQ(in.Seek(c.offset, c.origin), c.reader) << c.start << " " << c.offset << " " << c.origin;
        EXPECT_EQ(in.GetPos(), c.reader);

        List<uint8_t> list;
        list.resize(10);
        // The 1 keeps the ten bytes already in the list; with 0 they would be dropped and seeks
        // from the end would count from 0.
        BufferOutputSerializer out(list, 1);
        out.Seek(c.start, Serializer::FromBegin);
        EXPECT_EQ(out.Seek(c.offset, c.origin), c.writer) << c.start << " " << c.offset << " " << c.origin;
    }

    // Writing past the end leaves zeros in the gap.
    List<uint8_t> list;
    BufferOutputSerializer out(list, 0);
    out.OutputByte(1);
    // The position goes from 1 to 5, so indexes 1 to 4 are the gap and the next byte lands at
    // index 5.
    out.Seek(4, Serializer::FromCurrent);
    out.OutputByte(2);
    EXPECT_EQ(contents(list), (std::vector<uint8_t>{1, 0, 0, 0, 0, 2}));

    // Appending continues behind what the list held; not appending empties it.
    BufferOutputSerializer more(list, 1);
    more.OutputByte(3);
    EXPECT_EQ(list.size(), 7u);
    // Creating the writer is enough to empty the list, before anything is written. The earlier
    // writers still refer to this list and are not used after this.
    BufferOutputSerializer fresh(list, 0);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.data(), nullptr);
}

TEST(XFileOutputSerializer, BuffersUntilFullAndFlushesOnClose)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("out.bin");
    XFileOutputSerializer out;
    ASSERT_TRUE(out.Open(widePath(path), XFile::CreateAlways));
    // Each byte is the low eight bits of its index, so later checks can tell untouched bytes from
    // overwritten ones. The count equals the default buffer size.
    for (int i = 0; i < 65536; ++i)
        out.OutputByte(uint8_t(i));
    EXPECT_EQ(fileSize(path), 0u);  // exactly full: still buffered
    EXPECT_EQ(out.GetPos(), 65536u);
    // The buffer goes out only when a byte no longer fits. This one pushes out the 65536 before it
    // and stays behind itself, so the file is one byte shorter than the position.
    out.OutputByte(0xAA);
    EXPECT_EQ(fileSize(path), 65536u);
    EXPECT_EQ(out.GetPos(), 65537u);
    EXPECT_EQ(out.GetTotalWritten(), 65537u);

    EXPECT_EQ(out.Seek(0, XFileOutputSerializer::FromBegin), 0u);  // flushes first
    EXPECT_EQ(fileSize(path), 65537u);
    // Overwrites the first two bytes with 02 01 and leaves the rest, so the file keeps its length
    // of 65537.
    out.OutputWord(0x0102);
    EXPECT_EQ(out.GetPos(), 2u);
    out.Close();
    // A second Close must change nothing.
    out.Close();
    const std::string data = testsupport::readFile(path);
    ASSERT_EQ(data.size(), 65537u);
    EXPECT_EQ(uint8_t(data[0]), 0x02);
    // Still the value from the loop, so the word replaced no more than two bytes.
    EXPECT_EQ(uint8_t(data[2]), 2);
    EXPECT_EQ(uint8_t(data[65536]), 0xAA);

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(XFileOutputSerializer, WritesWhatItHoldsWhenDestroyed)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("left-open.bin");
    {
        XFileOutputSerializer out;
        ASSERT_TRUE(out.Open(widePath(path), XFile::CreateNew, 16));
        // 8 + 4 = 12 bytes do not fill the buffer of 16, so nothing but the destructor can bring
        // them to disk.
        out.OutputQword(1).OutputDword(2);
    }
    EXPECT_EQ(fileSize(path), 12u);
}

TEST(XFileOutputSerializer, RefusesWorkWhileClosed)
{
    XFileOutputSerializer out;
    EXPECT_FALSE(out.Serialize("abc", 3));
    out.OutputDouble(1.0);  // must neither hang nor crash
    EXPECT_EQ(out.GetPos(), 0u);
    EXPECT_EQ(out.GetTotalWritten(), 0u);
    EXPECT_EQ(out.Seek(0, XFileOutputSerializer::FromBegin), XFile::kInvalidPos);

    testsupport::TempDir dir;
    // A failed open leaves the object closed but usable: the next Open on the same object
    // succeeds.
    EXPECT_FALSE(out.Open(widePath(dir.file("missing/x.bin")), XFile::CreateAlways));
    EXPECT_FALSE(out.Serialize("abc", 3));
    ASSERT_TRUE(out.Open(widePath(dir.file("x.bin")), XFile::CreateAlways));
    out.Close();
    EXPECT_FALSE(out.Serialize("abc", 3));
}

TEST(XFileOutputSerializer, AnnouncesFlushesThatFail)
{
    // Declared before the writer, so it is destroyed after it and is still there for a signal sent
    // during the writer's destruction.
    FailureCounter failures;
    XFileOutputSerializer out;
    out.connect(&failures, &FailureCounter::onIncompleteFlush);
    // The kernel's "full" device refuses every write.
    ASSERT_TRUE(out.Open(L"/dev/full", XFile::OpenExisting, 4));
    // Four bytes fill the buffer exactly, and a full buffer is not flushed until more arrives.
    out.OutputDword(1);
    EXPECT_EQ(failures.count, 0);
    out.OutputByte(2);  // the full buffer goes out and fails
    EXPECT_EQ(failures.count, 1);
    // One byte is held and four more exceed the buffer of four, so another flush is tried and
    // fails.
    out.OutputDword(3);  // the writer goes on
    EXPECT_EQ(failures.count, 2);
    out.Close();
    EXPECT_EQ(failures.count, 3);
    // 4 + 1 + 4 = 9: the total counts the bytes handed to the writer, even though none of them
    // reached the device.
    EXPECT_EQ(out.GetTotalWritten(), 9u);
}

TEST(XFile, OpenDispositions)
{
    testsupport::TempDir dir;
    const std::string existing = dir.file("existing.txt");
    struct Case {
        uint32_t mode;
        uint32_t disposition;
        bool onExisting;
        bool opens;
        uint64_t sizeAfter;  // of the file afterwards, ~0 when it does not exist
        const char* what;
    };
    const uint64_t none = ~uint64_t(0);
    // An existing file holds the five bytes of "hello", so a size of 5 afterwards means untouched
    // and 0 means emptied or newly created. Refused opens must leave the file as it was, or
    // absent.
    const Case cases[] = {
        {XFile::ModeWrite, XFile::CreateNew, true, false, 5, "create new over an existing file"},
        {XFile::ModeWrite, XFile::CreateNew, false, true, 0, "create new"},
        {XFile::ModeWrite, XFile::CreateAlways, true, true, 0, "create always truncates"},
        {XFile::ModeRead, XFile::OpenExisting, false, false, none, "open a missing file"},
        {XFile::ModeRead | XFile::ModeShare, XFile::OpenExisting, true, true, 5, "open existing"},
        {XFile::ModeWrite, XFile::OpenAlways, false, true, 0, "open always creates"},
        {XFile::ModeWrite, XFile::OpenAlways, true, true, 5, "open always keeps"},
        {XFile::ModeWrite, XFile::TruncateExisting, true, true, 0, "truncate existing"},
        {XFile::ModeRead, XFile::TruncateExisting, true, false, 5, "truncate without write access"},
        {XFile::ModeWrite, XFile::TruncateExisting, false, false, none, "truncate a missing file"},
        {XFile::ModeWrite, 9, true, false, 5, "unknown disposition"},
    };
    // The file is removed and, where wanted, written again for each case, so no case sees what the
    // one before left.
    for (const Case& c : cases) {
        ::unlink(existing.c_str());
        if (c.onExisting)
            testsupport::writeFile(existing, "hello");
        XFile file;
        EXPECT_EQ(bool(file.Open(widePath(existing), c.mode, c.disposition)), c.opens) << c.what;
        EXPECT_EQ(bool(file.IsOpen()), c.opens) << c.what;
        // Also runs after a refused open, where there is nothing to close.
        file.Close();
        EXPECT_EQ(fileSize(existing), c.sizeAfter) << c.what;
    }
}

TEST(XFile, ReadsWritesAndPositions)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("data.txt");
    XFile file(widePath(path), XFile::ModeRead | XFile::ModeWrite, XFile::CreateAlways);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.IsModified());
    // Writing empty text returns false and does not mark the file as modified, in all three forms.
    EXPECT_FALSE(file.WriteStr(std::string()));
    EXPECT_FALSE(file.WriteStr(std::wstring()));
    EXPECT_FALSE(file.WriteAsUTF8(std::wstring()));
    EXPECT_EQ(file.GetFileSize(), 0u);
    EXPECT_FALSE(file.IsModified());

    // Wide text is stored as UTF-8: 3 + 2 + 1 + 4 = 10 bytes here. The narrow string after it is
    // written byte for byte.
    EXPECT_TRUE(file.WriteStr(std::wstring(L"caf\u00E9 \U0001F600")));
    EXPECT_TRUE(file.WriteStr(std::string("|raw")));
    EXPECT_TRUE(file.IsModified());
    EXPECT_EQ(testsupport::readFile(path), "caf\xC3\xA9 \xF0\x9F\x98\x80|raw");
    EXPECT_EQ(file.GetPos(), file.GetFileSize());

    // WriteStr takes at most 4095 bytes of UTF-8; WriteAsUTF8 any amount.
    const uint64_t before = file.GetFileSize();
    EXPECT_TRUE(file.WriteStr(std::wstring(4095, L'x')));
    // The limit counts bytes and not characters: 2048 * 2 is one over 4095. The size check below
    // shows that nothing was written, not even a part that would have fitted.
    EXPECT_FALSE(file.WriteStr(std::wstring(2048, L'\u00E9')));  // 4096 bytes
    EXPECT_EQ(file.GetFileSize(), before + 4095);
    EXPECT_TRUE(file.WriteAsUTF8(std::wstring(2048, L'\u00E9')));
    EXPECT_EQ(file.GetFileSize(), before + 4095 + 4096);

    EXPECT_EQ(file.SetPos(2, XFile::FromBegin), 2u);
    EXPECT_EQ(file.SetPos(1, XFile::FromCurrent), 3u);
    EXPECT_EQ(file.SetPos(1, 0), 4u);  // any other origin counts from here
    EXPECT_EQ(file.GetPos(), 4u);
    EXPECT_EQ(file.SetPos(-4, XFile::FromEnd), file.GetFileSize() - 4);
    // A target before the start fails here, unlike in the memory serializers, which stop at 0.
    EXPECT_EQ(file.SetPos(-1, XFile::FromBegin), XFile::kInvalidPos);

    file.SetPos(0, XFile::FromBegin);
    char buffer[8] = {};
    // A null buffer gives kReadFailed, which is distinct from the 0 that means end of file.
    EXPECT_EQ(file.Read(nullptr, 4), XFile::kReadFailed);
    EXPECT_EQ(file.Read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "caf");
    EXPECT_EQ(file.GetPos(), 3u);

    EXPECT_TRUE(file.SetFileSize(5));
    EXPECT_EQ(file.GetFileSize(), 5u);
    // Cutting the file moves the position from 3 to the new end, so the read that follows finds
    // nothing.
    EXPECT_EQ(file.GetPos(), 5u);
    EXPECT_EQ(file.Read(buffer, 8), 0u);  // at the end
    EXPECT_TRUE(file.FlushFileBuffers());

    file.Close();
    EXPECT_FALSE(file.IsOpen());
    // A closed file also reads as 0, the same value as at the end, so only IsOpen tells the two
    // apart.
    EXPECT_EQ(file.Read(buffer, 1), 0u);
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_FALSE(file.WriteStr(std::string("x")));
    EXPECT_EQ(file.GetPos(), 0u);
    EXPECT_EQ(file.GetFileSize(), 0u);
    EXPECT_EQ(file.SetPos(0, XFile::FromBegin), XFile::kInvalidPos);
}
