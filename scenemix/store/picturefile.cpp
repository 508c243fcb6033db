#include "picturefile.h"

#include "logger.h"
#include "regularfile.h"
#include "scenegeometry.h"
#include "scenemixtuning.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

// A reader of the picture at `path`; false when there is none to read.
bool openPicture(const QString& path, QFile& file, QImageReader& reader)
{
    if (path.isEmpty())
        return false;
    if (path.startsWith(QLatin1Char(':'))) {
        reader.setFileName(path);
        return true;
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
    fd.release();
    // The content decides, as for a picture opened by name; the suffix only
    // helps formats without a signature.
    reader.setDevice(&file);
    reader.setFormat(QFileInfo(path).suffix().toLatin1());
    reader.setDecideFormatFromContent(true);
    return true;
}

// The size in the reader's header when the engine takes a picture of it;
// else an empty size, a picture too large for it logged.
QSize headerSize(QImageReader& reader, const QString& path)
{
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    if (int64_t(size.width()) * size.height() > scenemix::tuning::kMaxPicturePixels) {
        logWarning("readPictureFile picture refused, %d x %d is more than %lld pixels path=%s", size.width(),
                   size.height(), static_cast<long long>(scenemix::tuning::kMaxPicturePixels), qUtf8Printable(path));
        return {};
    }
    return size;
}

} // namespace

QSize readPictureSize(const QString& path)
{
    QFile file;
    QImageReader reader;
    return openPicture(path, file, reader) ? headerSize(reader, path) : QSize();
}

QImage readPictureFile(const QString& path)
{
    QFile file;
    QImageReader reader;
    if (!openPicture(path, file, reader))
        return {};
    const QSize size = headerSize(reader, path);
    if (size.isEmpty())
        return {};
    reader.setAllocationLimit(scenemix::tuning::kMaxPictureDecodeMiB);
    const QSize bound(scenemix::tuning::kMaxPictureWidth, scenemix::tuning::kMaxPictureHeight);
    if (size.width() > bound.width() || size.height() > bound.height())
        reader.setScaledSize(scenegeometry::fitWithin(size, bound));
    return reader.read();
}
