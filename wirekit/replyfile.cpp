#include "replyfile.h"

#include <QSaveFile>
#include <QtDebug>

namespace wirekit {

bool saveReplyToFile(const QString& path, const QByteArray& body)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "saveReplyToFile cannot create a file beside" << path << ":" << file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(body) != body.size() || !file.commit()) {
        qWarning().noquote() << "saveReplyToFile cannot write" << path << ":" << file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace wirekit
