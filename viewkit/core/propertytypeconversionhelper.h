#pragma once
// Converters from attribute text to property values, by meta-type id.
// A converter that cannot read its text returns either the type's fallback or
// an invalid variant, which the builder then does not write.

#include "viewkit_global.h"

#include <QString>
#include <QVariant>

class VIEWKIT_EXPORT PropertyTypeConversionHelper {
public:
    using Converter = QVariant (*)(const QString&);

    static void init();
    static void addConversion(int typeId, Converter converter);
    // The converted value, or the text itself when no converter is registered.
    static QVariant convert(int typeId, const QString& value);

private:
    static QVariant fromBool(const QString& value);
    static QVariant fromInter(const QString& value);
    static QVariant fromUInter(const QString& value);
    static QVariant fromDouble(const QString& value);
    static QVariant fromQString(const QString& value);
    static QVariant fromQSize(const QString& value);
    static QVariant fromQSizeF(const QString& value);
    static QVariant fromQColor(const QString& value);
    static QVariant fromQPoint(const QString& value);
    static QVariant fromQPointF(const QString& value);
    static QVariant fromQRect(const QString& value);
    static QVariant fromQRectF(const QString& value);
    static QVariant fromQMargins(const QString& value);
};
