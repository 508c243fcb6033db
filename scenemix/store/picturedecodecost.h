#pragma once
// What decoding a picture at the size a scene keeps it holds in memory, told
// from its first bytes and from the form Qt's reader says it decodes into,
// before anything is decoded. Qt's readers differ:
// - a JPEG is decoded at libjpeg's M/8 scale nearest above the size asked
//   for, so a 108-megapixel photo holds a few megabytes; one of several
//   scans (progressive) also keeps every coefficient of the whole picture,
//   some 3 bytes a pixel, while it decodes;
// - a PNG that is not interlaced and decodes into 32-bit colour (8-bit RGB,
//   RGBA, grey with alpha) is scaled row by row as it is read;
// - any other picture (a palette, grey, 16-bit or interlaced PNG, a GIF, a
//   BMP) is decoded whole, in its own form (16-bit colour at 8 bytes a
//   pixel), and then scaled, through a copy in the form Qt scales.

#include <QImage>
#include <QSize>

#include <utility>
#include <vector>

class QIODevice;

struct PictureLayout {
    enum class Kind { Other, Jpeg, Png };
    Kind kind = Kind::Other;
    // PNG: stored in seven passes (Adam7), which Qt decodes whole.
    bool pngInterlaced = false;
    // JPEG: decoded from several scans, and each component's sampling
    // factors (horizontal, vertical); when the frame or the first scan was
    // not found, a picture of three full components in several scans.
    bool jpegSeveralScans = false;
    std::vector<std::pair<int, int>> jpegSampling;
};

// Reads the signature and the headers at the device's position, and puts
// the position back.
PictureLayout readPictureLayout(QIODevice& device);

// The bytes a decode of a `size` picture, which Qt's reader decodes into
// `decodedFormat` (Format_Invalid where the reader does not tell), to
// `scaledTo` holds at its peak, its result and the drawable copy of it
// included.
double pictureDecodeBytes(const PictureLayout& layout, QImage::Format decodedFormat, const QSize& size,
                          const QSize& scaledTo);

// What a picture decoded whole into `format` holds a pixel while it is
// decoded and scaled.
double wholeDecodeBytesPerPixel(QImage::Format format);
