#include "picturedecodecost.h"

#include "scenemixtuning.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

constexpr double kBytesPerPixel = 4.0;      // what Qt decodes 8-bit colour into
constexpr double kWideBytesPerPixel = 8.0;  // and 16-bit colour
// A JPEG coefficient is 16 bits, 64 to a block of 8 x 8 samples.
constexpr double kCoefficientBlockBytes = 64 * 2;

uint16_t bigEndian16(const uchar* bytes)
{
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

bool readAt(QIODevice& device, qint64 pos, uchar* out, qint64 count)
{
    return device.seek(pos) && device.read(reinterpret_cast<char*>(out), count) == count;
}

// The IHDR chunk, which a PNG has first: width, height, bit depth, colour
// type, compression, filter, interlace. Qt's reader tells the rest (the
// form it decodes into), but not the interlace.
void readPng(QIODevice& device, qint64 start, PictureLayout& layout)
{
    uchar header[25];
    if (!readAt(device, start + 8, header, sizeof header) ||
        std::string_view(reinterpret_cast<char*>(header + 4), 4) != "IHDR")
        return;
    layout.pngInterlaced = header[20] != 0;
}

bool isFrameMarker(uchar marker)
{
    // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the segments up to the first scan: the frame header names the
// components and whether the picture is progressive, the first scan whether
// it holds every component. Segment lengths come from the file, so the walk
// is bounded by a count.
void readJpeg(QIODevice& device, qint64 start, PictureLayout& layout)
{
    layout.jpegSeveralScans = true;
    layout.jpegSampling = {{1, 1}, {1, 1}, {1, 1}};
    qint64 pos = start + 2;  // past SOI
    bool frameRead = false;
    size_t components = 0;
    bool progressive = false;
    for (int segment = 0; segment < scenemix::tuning::kMaxJpegHeaderSegments; ++segment) {
        uchar marker[2];
        if (!readAt(device, pos, marker, 2) || marker[0] != 0xFF)
            return;
        if (marker[1] == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker[1] == 0x01 || (marker[1] >= 0xD0 && marker[1] <= 0xD8)) {  // no length
            pos += 2;
            continue;
        }
        if (marker[1] == 0xD9)
            return;
        uchar lengthBytes[2];
        if (!readAt(device, pos + 2, lengthBytes, 2))
            return;
        const int length = bigEndian16(lengthBytes);
        if (length < 2)
            return;
        if (isFrameMarker(marker[1])) {
            uchar frame[6];
            if (!readAt(device, pos + 4, frame, sizeof frame))
                return;
            components = frame[5];
            std::vector<std::pair<int, int>> sampling;
            for (size_t i = 0; i < components; ++i) {
                uchar component[3];
                if (!readAt(device, pos + 4 + 6 + 3 * qint64(i), component, sizeof component))
                    return;
                sampling.emplace_back(std::max(1, component[1] >> 4), std::max(1, component[1] & 0x0F));
            }
            if (sampling.empty())
                return;
            progressive = marker[1] == 0xC2 || marker[1] == 0xC6 || marker[1] == 0xCA || marker[1] == 0xCE;
            layout.jpegSampling = std::move(sampling);
            frameRead = true;
        } else if (marker[1] == 0xDA) {
            uchar scanComponents = 0;
            if (!frameRead || !readAt(device, pos + 4, &scanComponents, 1))
                return;
            // A first scan of fewer components than the frame's: more scans follow.
            layout.jpegSeveralScans = progressive || scanComponents < components;
            return;
        }
        pos += 2 + length;
    }
}

// The bytes libjpeg keeps for the coefficients of a picture of several
// scans: every block of every component, in whole MCUs.
double coefficientBytes(const PictureLayout& layout, const QSize& size)
{
    int maxH = 1;
    int maxV = 1;
    for (const auto& [h, v] : layout.jpegSampling) {
        maxH = std::max(maxH, h);
        maxV = std::max(maxV, v);
    }
    const double mcusAcross = std::ceil(size.width() / (8.0 * maxH));
    const double mcusDown = std::ceil(size.height() / (8.0 * maxV));
    double blocks = 0;
    for (const auto& [h, v] : layout.jpegSampling)
        blocks += mcusAcross * h * mcusDown * v;
    return blocks * kCoefficientBlockBytes;
}

} // namespace

PictureLayout readPictureLayout(QIODevice& device)
{
    PictureLayout layout;
    const qint64 start = device.pos();
    uchar signature[8];
    if (readAt(device, start, signature, sizeof signature)) {
        if (std::string_view(reinterpret_cast<char*>(signature), 8) == "\x89PNG\r\n\x1a\n") {
            layout.kind = PictureLayout::Kind::Png;
            readPng(device, start, layout);
        } else if (signature[0] == 0xFF && signature[1] == 0xD8) {
            layout.kind = PictureLayout::Kind::Jpeg;
            readJpeg(device, start, layout);
        }
    }
    device.seek(start);
    return layout;
}

double wholeDecodeBytesPerPixel(QImage::Format format)
{
    // Measured with Qt 6.4 here (peak resident memory of 24-megapixel
    // decodes, within 3 %): the decode in its own form, then the copy that
    // smooth scaling makes in a form it scales (none for those it scales as
    // they are); a form narrower than 32 bits (grey, palette) is held twice
    // on the way to that copy.
    const double decoded = QImage::toPixelFormat(format).bitsPerPixel() / 8.0;
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64_Premultiplied:
        return decoded;
    case QImage::Format_Invalid:
        // A reader that does not tell (GIF): 32-bit colour and its copy.
        return 2 * kBytesPerPixel;
    default: break;
    }
    const bool wide = format == QImage::Format_RGBA64 || format == QImage::Format_Grayscale16;
    const double copy = wide ? kWideBytesPerPixel : kBytesPerPixel;
    return decoded + copy + (decoded < kBytesPerPixel ? decoded : 0.0);
}

double pictureDecodeBytes(const PictureLayout& layout, QImage::Format decodedFormat, const QSize& size,
                          const QSize& scaledTo)
{
    const double pixels = double(size.width()) * size.height();
    const double scaledPixels = double(scaledTo.width()) * scaledTo.height();
    // Scaled in its own form (16-bit colour stays so), then made drawable.
    const bool wideResult = QImage::toPixelFormat(decodedFormat).bitsPerPixel() > 32;
    const double result = scaledPixels * (wideResult ? kWideBytesPerPixel : kBytesPerPixel);
    const double drawable = scaledPixels * kBytesPerPixel;
    const bool rowsOf32Bits = decodedFormat == QImage::Format_RGB32 || decodedFormat == QImage::Format_ARGB32 ||
                              decodedFormat == QImage::Format_ARGB32_Premultiplied;
    double held = 0;
    if (scaledTo == size) {
        held = pixels * wholeDecodeBytesPerPixel(decodedFormat);
    } else if (layout.kind == PictureLayout::Kind::Jpeg) {
        // As Qt's reader asks libjpeg: the M/8 scale, M from 1 to 8, that
        // still covers the size asked for.
        const double factor = std::min(double(size.width()) / scaledTo.width(),
                                       double(size.height()) / scaledTo.height());
        const int eighths = std::clamp(int(std::ceil(8.0 / factor)), 1, 8);
        held = std::ceil(size.width() * eighths / 8.0) * std::ceil(size.height() * eighths / 8.0) * kBytesPerPixel +
               result;
    } else if (layout.kind == PictureLayout::Kind::Png && !layout.pngInterlaced && rowsOf32Bits) {
        // The rows being read and scaled, and the result.
        held = size.width() * kWideBytesPerPixel * 2 + result;
    } else {
        held = pixels * wholeDecodeBytesPerPixel(decodedFormat) + result;
    }
    if (layout.kind == PictureLayout::Kind::Jpeg && layout.jpegSeveralScans)
        held += coefficientBytes(layout, size);
    return held + drawable;
}
