#include "picturefile.h"

#include "logger.h"
#include "regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

QImage readPictureFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (path.startsWith(QLatin1Char(':')))
        return QImage(path);
    kxplat::UniqueFd fd;
    const kxplat::RegularFileStatus status = kxplat::openRegularFile(QFile::encodeName(path).toStdString(), fd);
    if (status != kxplat::RegularFileStatus::Ok) {
        // A missing picture is the caller's to report.
        if (status != kxplat::RegularFileStatus::Missing)
            logWarning("readPictureFile picture refused, %s path=%s", kxplat::regularFileStatusText(status),
                       qUtf8Printable(path));
        return {};
    }
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {};
    fd.release();
    // The content decides, as for a picture opened by name; the suffix only
    // helps formats without a signature.
    QImageReader reader(&file, QFileInfo(path).suffix().toLatin1());
    reader.setDecideFormatFromContent(true);
    return reader.read();
}
