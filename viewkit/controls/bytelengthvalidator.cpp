#include "bytelengthvalidator.h"

namespace {

// UTF-8 length of the UTF-16 code units [from, from + count).
int utf8Bytes(const QString& text, int from, int count)
{
    return QStringView(text).mid(from, count).toUtf8().size();
}

} // namespace

ByteLengthValidator::ByteLengthValidator(int maxBytes, QObject* parent)
    : QValidator(parent)
    , m_maxBytes(maxBytes)
{
}

QValidator::State ByteLengthValidator::validate(QString& input, int& pos) const
{
    int bytes = input.toUtf8().size();
    while (bytes > m_maxBytes && pos > 0) {
        const bool pair = pos >= 2 && input.at(pos - 1).isLowSurrogate() && input.at(pos - 2).isHighSurrogate();
        const int units = pair ? 2 : 1;
        bytes -= utf8Bytes(input, pos - units, units);
        input.remove(pos - units, units);
        pos -= units;
    }
    // Still too long (the surplus lies after the cursor): refuse the change.
    return bytes > m_maxBytes ? Invalid : Acceptable;
}
