#pragma once
// The one-text form of the keyword filter list.

#include <QString>
#include <QStringList>

namespace protocol {

// Each entry trimmed, empty entries left out, the rest joined by "|".
QString joinKeywords(const QStringList& keywords);

} // namespace protocol
