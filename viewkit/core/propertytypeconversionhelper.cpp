/*
 * Turns attribute text into typed variants through a process-wide table from meta-type id to
 * converter function. The table gets its built-in converters on first use, before anything is
 * added or looked up. Converters for compound types split the text at commas and check the number
 * of parts before reading them, while a number that cannot be read becomes 0.
 */
#include "propertytypeconversionhelper.h"

#include <QColor>
#include <QHash>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

namespace {

QHash<int, PropertyTypeConversionHelper::Converter>& converters()
{
    static QHash<int, PropertyTypeConversionHelper::Converter> table;
    return table;
}

// Lists split at every comma; empty parts count.
QStringList parts(const QString& value)
{
    return value.split(QLatin1Char(','));
}

// Gives 0 for text that is not a whole number, so "10,x" read as a size is 10 by 0.
int intPart(const QString& part)
{
    return part.toInt();
}

// Reads in single precision, so a value such as 0.1 widens to a slightly different double in the
// result.
float realPart(const QString& part)
{
    return part.toFloat();
}

} // namespace

void PropertyTypeConversionHelper::init()
{
    auto& table = converters();
    if (!table.isEmpty())
        return;
    qRegisterMetaType<QMargins>("QMargins");
    table.insert(QMetaType::Bool, &fromBool);
    table.insert(QMetaType::Int, &fromInter);
    table.insert(QMetaType::UInt, &fromUInter);
    table.insert(QMetaType::Double, &fromDouble);
    table.insert(QMetaType::QString, &fromQString);
    table.insert(QMetaType::QSize, &fromQSize);
    table.insert(QMetaType::QSizeF, &fromQSizeF);
    table.insert(QMetaType::QColor, &fromQColor);
    table.insert(QMetaType::QPoint, &fromQPoint);
    table.insert(QMetaType::QPointF, &fromQPointF);
    table.insert(QMetaType::QRect, &fromQRect);
    table.insert(QMetaType::QRectF, &fromQRectF);
    table.insert(QMetaType::fromType<QMargins>().id(), &fromQMargins);
}

void PropertyTypeConversionHelper::addConversion(int typeId, Converter converter)
{
    // Fills in the built-ins before the insert. Otherwise the table would no longer be empty and
    // init() would skip them all; this order also lets the new converter replace a built-in of the
    // same type.
    init();
    converters().insert(typeId, converter);
}

QVariant PropertyTypeConversionHelper::convert(int typeId, const QString& value)
{
    init();
    const Converter converter = converters().value(typeId, nullptr);
    return converter ? converter(value) : QVariant(value);
}

QVariant PropertyTypeConversionHelper::fromBool(const QString& value)
{
    // "True" and "TRUE" count as true; anything else, such as "1" or "yes", is false.
    return value.toLower() == QLatin1String("true");
}

QVariant PropertyTypeConversionHelper::fromInter(const QString& value)
{
    return value.toInt();
}

QVariant PropertyTypeConversionHelper::fromUInter(const QString& value)
{
    return value.toUInt();
}

QVariant PropertyTypeConversionHelper::fromDouble(const QString& value)
{
    return value.toDouble();
}

QVariant PropertyTypeConversionHelper::fromQString(const QString& value)
{
    return value;
}

QVariant PropertyTypeConversionHelper::fromQSize(const QString& value)
{
    const QStringList p = parts(value);
    // The fallback is an invalid size (-1 by -1), but the variant that holds it still counts as
    // valid.
    if (p.size() != 2)
        return QSize();
    return QSize(intPart(p[0]), intPart(p[1]));
}

QVariant PropertyTypeConversionHelper::fromQSizeF(const QString& value)
{
    const QStringList p = parts(value);
    if (p.size() != 2)
        return QSizeF();
    return QSizeF(realPart(p[0]), realPart(p[1]));
}

QVariant PropertyTypeConversionHelper::fromQColor(const QString& value)
{
    const QStringList p = parts(value);
    if (p.size() != 3 && p.size() != 4)
        return QVariant();
    // Three parts mean an opaque colour: "255,0,0" gives alpha 255, and "255,0,0,128" gives alpha
    // 128.
    const int alpha = p.size() == 4 ? intPart(p[3]) : 255;
    const int channels[] = {intPart(p[0]), intPart(p[1]), intPart(p[2]), alpha};
    for (int channel : channels) {
        // QColor would turn an out-of-range channel into an invalid colour.
        if (channel < 0 || channel > 255)
            return QVariant();
    }
    return QColor(channels[0], channels[1], channels[2], channels[3]);
}

QVariant PropertyTypeConversionHelper::fromQPoint(const QString& value)
{
    const QStringList p = parts(value);
    if (p.size() != 2)
        return QPoint();
    return QPoint(intPart(p[0]), intPart(p[1]));
}

QVariant PropertyTypeConversionHelper::fromQPointF(const QString& value)
{
    const QStringList p = parts(value);
    if (p.size() != 2)
        return QPointF();
    return QPointF(realPart(p[0]), realPart(p[1]));
}

QVariant PropertyTypeConversionHelper::fromQRect(const QString& value)
{
    const QStringList p = parts(value);
    if (p.size() != 4)
        return QRect();
    // The order is x, y, width, height: "5,10,100,20" covers x from 5 to 104.
    return QRect(intPart(p[0]), intPart(p[1]), intPart(p[2]), intPart(p[3]));
}

QVariant PropertyTypeConversionHelper::fromQRectF(const QString& value)
{
    const QStringList p = parts(value);
    if (p.size() != 4)
        return QRectF();
    return QRectF(realPart(p[0]), realPart(p[1]), realPart(p[2]), realPart(p[3]));
}

QVariant PropertyTypeConversionHelper::fromQMargins(const QString& value)
{
    const QStringList p = parts(value);
    // Unlike sizes, points and rectangles, a wrong count gives an invalid variant here; the order
    // is left, top, right, bottom.
    if (p.size() != 4)
        return QVariant();
    return QVariant::fromValue(QMargins(intPart(p[0]), intPart(p[1]), intPart(p[2]), intPart(p[3])));
}
