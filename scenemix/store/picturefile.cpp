/*
 * Opens a picture, judges it from its header and, when it is taken, decodes it scaled down to the
 * scene's bound. The header query and the full decode share openPicture, readPictureLayout,
 * readFrom and judge, in that order, so both apply the same limits. The layout is read before the
 * reader exists, because judge needs it for the memory estimate and the reader must start from the
 * restored position. A failure comes back as a default header, an empty size or a null image, not
 * as an exception of this code.
 */
#include "picturefile.h"

#include "jpegend.h"
#include "logger.h"
#include "picturedecodecost.h"
#include "regularfile.h"
#include "scenegeometry.h"
#include "scenemixtuning.h"
#include "stoppabledevice.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <optional>

namespace {

constexpr double kBytesPerMiB = 1024.0 * 1024.0;
constexpr double kPixelsPerMegapixel = 1e6;

// The file of the picture at `path`, open for reading; false when there is
// none to read.
bool openPicture(const QString& path, QFile& file)
{
    if (path.isEmpty())
        return false;
    // A resource lives inside the program and has no descriptor of its own, so QFile opens it by
    // name and the regular file check is skipped.
    if (path.startsWith(QLatin1Char(':'))) {
        file.setFileName(path);
        return file.open(QIODevice::ReadOnly);
    }
    kxplat::UniqueFd fd;
    const kxplat::RegularFileStatus status = kxplat::openRegularFile(QFile::encodeName(path).toStdString(), fd);
    if (status != kxplat::RegularFileStatus::Ok) {
        // A missing picture is the caller's to report.
        if (status != kxplat::RegularFileStatus::Missing)
            logWarning("readPictureFile picture refused, %s path=%s", kxplat::regularFileStatusText(status),
                       qUtf8Printable(path));
        return false;
    }
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return false;
    // With AutoCloseHandle the QFile closes the descriptor from here on, so fd must give it up or
    // it would be closed twice. When the open above fails, fd still owns it.
    fd.release();
    return true;
}

// Reads from `device`: the content decides, as for a picture opened by
// name; the suffix only helps formats without a signature.
void readFrom(QImageReader& reader, QIODevice& device, const QString& path)
{
    reader.setDevice(&device);
    reader.setFormat(QFileInfo(path).suffix().toLatin1());
    reader.setDecideFormatFromContent(true);
}

QSize sceneSizeOf(const QSize& size)
{
    const QSize bound(scenemix::tuning::kMaxPictureWidth, scenemix::tuning::kMaxPictureHeight);
    // Exceeding one bound is enough to shrink, and a smaller picture is never enlarged. With the
    // bound of 1280 x 720, a 4000 x 3000 picture becomes 960 x 720, while 800 x 600 stays as it
    // is.
    return size.width() > bound.width() || size.height() > bound.height() ? scenegeometry::fitWithin(size, bound)
                                                                          : size;
}

// The header's verdict on the picture that `reader` reads, a picture too
// large for the engine logged.
PictureHeader judge(QImageReader& reader, const PictureLayout& layout, const QString& path)
{
    PictureHeader header;
    const QSize size = reader.size();
    // No readable size leaves the verdict at NoPicture, without a log line here.
    if (!size.isValid() || size.isEmpty())
        return header;
    header.size = size;
    // Widened to double before multiplying: 50000 x 50000 is 2.5 billion, more than a 32-bit int
    // holds.
    const double pixels = double(size.width()) * size.height();
    if (pixels > scenemix::tuning::kMaxPicturePixels) {
        logWarning("readPictureFile picture refused, %d x %d is more than %.0f megapixels to decode path=%s",
                   size.width(), size.height(), scenemix::tuning::kMaxPicturePixels / kPixelsPerMegapixel,
                   qUtf8Printable(path));
        header.verdict = PictureHeader::Verdict::TooLarge;
        return header;
    }
    // The estimate is made for the same scaled size that readPictureFile later sets on the reader.
    // Changing one without the other would judge a decode that does not take place.
    const double held = pictureDecodeBytes(layout, reader.imageFormat(), size, sceneSizeOf(size));
    if (held > scenemix::tuning::kMaxPictureDecodeMiB * kBytesPerMiB) {
        logWarning("readPictureFile picture refused, %d x %d would hold %.0f MiB to decode, more than %d MiB path=%s",
                   size.width(), size.height(), held / kBytesPerMiB, scenemix::tuning::kMaxPictureDecodeMiB,
                   qUtf8Printable(path));
        header.verdict = PictureHeader::Verdict::TooLarge;
        return header;
    }
    header.verdict = PictureHeader::Verdict::Taken;
    return header;
}

} // namespace

PictureHeader readPictureHeader(const QString& path)
{
    QFile file;
    if (!openPicture(path, file))
        return {};
    const PictureLayout layout = readPictureLayout(file);
    QImageReader reader;
    readFrom(reader, file, path);
    return judge(reader, layout, path);
}

QSize readPictureSize(const QString& path)
{
    const PictureHeader header = readPictureHeader(path);
    // A picture refused as too large still carries its size in the header, so the verdict has to
    // be asked, not the size.
    return header.verdict == PictureHeader::Verdict::Taken ? header.size : QSize();
}

QImage readPictureFile(const QString& path, const std::atomic<bool>* stop)
{
    QFile file;
    if (!openPicture(path, file))
        return {};
    const PictureLayout layout = readPictureLayout(file);
    // Declared after the file it wraps and before the reader that uses it, so it is destroyed
    // between the two. The JPEG check and the decode both read through it, so a stop reaches
    // either.
    std::optional<StoppableDevice> stoppable;
    if (stop)
        stoppable.emplace(file, *stop);
    QIODevice& device = stoppable ? static_cast<QIODevice&>(*stoppable) : file;
    if (layout.kind == PictureLayout::Kind::Jpeg && !jpegHasItsEnd(device)) {
        // A stop can also make the end marker check fail, and a picture abandoned that way must
        // not be logged as cut short.
        if (!stop || !stop->load())
            logWarning("readPictureFile picture refused, the JPEG ends before its end marker (cut short) path=%s",
                       qUtf8Printable(path));
        return {};
    }
    QImageReader reader;
    readFrom(reader, device, path);
    const PictureHeader header = judge(reader, layout, path);
    if (header.verdict != PictureHeader::Verdict::Taken)
        return {};
    // Qt's own bound on what the reader allocates, beside the estimate.
    reader.setAllocationLimit(scenemix::tuning::kMaxPictureDecodeMiB);
    const QSize scaled = sceneSizeOf(header.size);
    if (scaled != header.size)
        reader.setScaledSize(scaled);
    return reader.read();
}
