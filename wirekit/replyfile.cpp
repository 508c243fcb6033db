/*
 * Hands the body to the atomic writer and turns its status into a bool, logging failures. A
 * replaced link is logged too, yet counts as success.
 */
#include "replyfile.h"

#include "atomicfile.h"

#include <QFile>
#include <QtDebug>

#include <cerrno>
#include <cstring>

namespace wirekit {

bool saveReplyToFile(const QString& path, const QByteArray& body)
{
    const kxplat::AtomicWriteStatus status =
        kxplat::writeFileAtomically(QFile::encodeName(path).toStdString(), body.constData(), size_t(body.size()));
    if (!kxplat::isWritten(status)) {
        // Copied before anything else runs, since building the log line may itself change errno.
        const int error = errno;
        qWarning().noquote() << "saveReplyToFile" << path << ":" << kxplat::atomicWriteStatusText(status) << "("
                             << std::strerror(error) << ")";
        return false;
    }
    if (status == kxplat::AtomicWriteStatus::ReplacedLink)
        qWarning().noquote() << "saveReplyToFile" << path << ":" << kxplat::atomicWriteStatusText(status);
    return true;
}

} // namespace wirekit
