/*
 * Builds a whole PNG in memory and writes it out in one go. The layout is split into its passes,
 * each giving one sample row and a row count; RowStream compresses a block of such rows once and
 * appends the result as often as needed, keeping the checksum in step. Its finish() closes the
 * zlib stream and must come after the last addRows(). The stream is then cut into IDAT chunks
 * between the header, an optional palette and the end chunk.
 */
#include "flatpng.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace scenetest {

namespace {

using Bytes = std::vector<unsigned char>;

// Identical rows are compressed in blocks of about this many bytes.
constexpr size_t kBlockBytes = 1024 * 1024;
// IDAT chunks are cut at this size, as writers do.
constexpr size_t kChunkBytes = 1024 * 1024;

void appendBigEndian(Bytes& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>(value >> shift));
}

// The length counts the data alone, while the CRC covers the type and the data, hence its start
// after the length and its size + 4.
void appendChunk(Bytes& png, const char* type, const unsigned char* data, size_t size)
{
    appendBigEndian(png, static_cast<uint32_t>(size));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data, data + size);
    appendBigEndian(png, static_cast<uint32_t>(::crc32(0, png.data() + start, static_cast<uInt>(size + 4))));
}

int channelsOf(uint8_t colourType)
{
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    // Grey has one sample a pixel, and so has a palette picture, whose sample is an index.
    default: return 1;
    }
}

// `input` compressed on its own as raw deflate blocks that end on a full
// flush, so that the bytes may follow any others that end so.
Bytes deflateFlushed(const Bytes& input, int flush)
{
    z_stream stream{};
    // Negative window bits give raw deflate without header or checksum, which finish() adds once
    // for the whole stream. A failed start yields empty bytes.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflate() is called just once, so the buffer must take everything; the 64 bytes leave room
    // for the flush marker.
    Bytes out(deflateBound(&stream, input.size()) + 64);
    stream.next_in = const_cast<unsigned char*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, flush);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

// The zlib stream of the filtered rows of every pass, with its checksum.
class RowStream {
public:
    // Splits the rows into equal full blocks and one shorter rest. Rows of 3073 bytes go 341 to a
    // block, so 1000 rows become two repeats of 341 and one block of 318. A row longer than a
    // block still gets a block of its own.
    void addRows(const Bytes& row, uint64_t count)
    {
        if (count == 0)
            return;
        const uint64_t perBlock = std::max<uint64_t>(1, kBlockBytes / row.size());
        addBlock(row, perBlock, count / perBlock);
        addBlock(row, count % perBlock, 1);
    }
    Bytes finish()
    {
        // Finishing on empty input gives just a final block, which ends the deflate data that the
        // flushed blocks leave open.
        const Bytes last = deflateFlushed({}, Z_FINISH);
        Bytes out;
        out.reserve(2 + m_body.size() + last.size() + 4);
        out.push_back(0x78);  // deflate, 32 KiB window
        out.push_back(0xDA);
        out.insert(out.end(), m_body.begin(), m_body.end());
        out.insert(out.end(), last.begin(), last.end());
        appendBigEndian(out, static_cast<uint32_t>(m_adler));
        return out;
    }

private:
    void addBlock(const Bytes& row, uint64_t rows, uint64_t repeats)
    {
        if (rows == 0 || repeats == 0)
            return;
        Bytes block;
        block.reserve(row.size() * rows);
        for (uint64_t i = 0; i < rows; ++i)
            block.insert(block.end(), row.begin(), row.end());
        // A full flush ends on a byte boundary and forgets earlier data, so the compressed block
        // has no references before its own start and decodes alike at each repeat.
        const Bytes compressed = deflateFlushed(block, Z_FULL_FLUSH);
        const uLong blockAdler = ::adler32(1, block.data(), static_cast<uInt>(block.size()));
        for (uint64_t i = 0; i < repeats; ++i) {
            m_body.insert(m_body.end(), compressed.begin(), compressed.end());
            // Combining needs just both checksums and the second length, so repeats cost no pass
            // over the pixels. The order matters: the block comes second.
            m_adler = ::adler32_combine(m_adler, blockAdler, static_cast<z_off_t>(block.size()));
        }
    }

    Bytes m_body;
    // Adler-32 of nothing, which is 1 and not 0.
    uLong m_adler = ::adler32(0, nullptr, 0);
};

} // namespace

bool writeFlatPng(const std::string& path, const PngLayout& layout)
{
    const uint64_t bitsPerPixel = uint64_t(layout.depth) * channelsOf(layout.colourType);
    // A sample of 0x40 (0x4040 at 16 bits, the first entry of a palette),
    // opaque where there is alpha.
    const auto rowOf = [&](uint64_t pixels) {
        // One filter byte, then the samples rounded up to whole bytes: 10 pixels of 1 bit take 1 +
        // 17 / 8 = 3 bytes.
        Bytes row(1 + (pixels * bitsPerPixel + 7) / 8, 0x40);
        row[0] = 0;  // no filter
        // The palette has a single entry, so index 0 is the one valid sample.
        if (layout.colourType == 3)
            std::fill(row.begin() + 1, row.end(), 0);
        if (layout.colourType == 4 || layout.colourType == 6) {
            const size_t bytesPerPixel = bitsPerPixel / 8;
            const size_t alphaBytes = layout.depth / 8;
            // Alpha is the last sample of a pixel. For 16-bit RGBA a pixel has 8 bytes and alpha
            // 2, so the first fill starts at byte 7, after the filter byte.
            for (size_t at = 1 + bytesPerPixel - alphaBytes; at < row.size(); at += bytesPerPixel)
                std::fill_n(row.begin() + static_cast<long>(at), alphaBytes, 0xFF);
        }
        return row;
    };
    struct Pass {
        uint32_t x0, y0, dx, dy;
    };
    // Start and step of the seven Adam7 passes, in the order the format demands; without interlace
    // one pass takes every pixel.
    const std::vector<Pass> passes =
        layout.interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                          : std::vector<Pass>{{0, 0, 1, 1}};
    RowStream rows;
    for (const Pass& pass : passes) {
        // Rounded up, and tested first because the subtraction is unsigned: a width of 3 has no
        // column in the pass starting at 4, a width of 10 has one.
        const uint64_t across = layout.width > pass.x0 ? (layout.width - pass.x0 + pass.dx - 1) / pass.dx : 0;
        const uint64_t down = layout.height > pass.y0 ? (layout.height - pass.y0 + pass.dy - 1) / pass.dy : 0;
        // A pass without columns must add nothing, not even filter bytes; one without rows is
        // dropped by addRows().
        if (across > 0)
            rows.addRows(rowOf(across), down);
    }
    const Bytes data = rows.finish();

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    appendBigEndian(header, layout.width);
    appendBigEndian(header, layout.height);
    header.insert(header.end(), {layout.depth, layout.colourType, 0, 0, static_cast<unsigned char>(layout.interlaced)});
    appendChunk(png, "IHDR", header.data(), header.size());
    if (layout.colourType == 3) {
        const unsigned char palette[] = {0x20, 0x60, 0xC0};
        appendChunk(png, "PLTE", palette, sizeof palette);
    }
    for (size_t at = 0; at < data.size(); at += kChunkBytes)
        appendChunk(png, "IDAT", data.data() + at, std::min(kChunkBytes, data.size() - at));
    appendChunk(png, "IEND", nullptr, 0);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return bool(out);
}

} // namespace scenetest
