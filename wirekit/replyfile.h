#pragma once
// Puts a downloaded body under its final file name in one step.

#include <QByteArray>
#include <QString>

namespace wirekit {

// Writes body to a temporary file beside path (owner-only access) and renames
// it over path, so a link planted at path is replaced, never written through.
// On failure nothing changes under path and false comes back.
bool saveReplyToFile(const QString& path, const QByteArray& body);

} // namespace wirekit
