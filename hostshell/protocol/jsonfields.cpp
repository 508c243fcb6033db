/*
 * Moves values between a packet's JSON and Qt types. The number and truth readers fetch the value
 * as text and convert that, so a value that does not convert comes back as zero or false and not
 * as an error.
 */
#include "jsonfields.h"

#include <string>

namespace protocol {

void setJsonString(VVJsonRW& json, const char* path, const QString& value)
{
    json.setValue(path, JsonKindString, value.toStdWString());
}

void setJsonNumber(VVJsonRW& json, const char* path, quint32 value)
{
    json.setValue(path, JsonKindNumber, std::to_wstring(value));
}

QString jsonText(const VVJsonRW& json, const char* path)
{
    std::wstring value;
    // The call's result is not looked at; the caller gets only the text.
    json.getValue(path, value);
    return QString::fromStdWString(value);
}

QByteArray jsonBytes(const VVJsonRW& json, const char* path)
{
    std::string value;
    json.getValue(path, value);
    return QByteArray::fromStdString(value);
}

quint32 textToUnsigned(const QString& text)
{
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 10);
    // Text outside the range is refused as well: "-1" and "4294967296" both give 0, which a caller
    // cannot tell from a real 0.
    return ok ? value : 0;
}

int textToInt(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // The range is that of int, so "2147483648" gives 0.
    return ok ? value : 0;
}

quint32 jsonUnsigned(const VVJsonRW& json, const char* path)
{
    return textToUnsigned(jsonText(json, path));
}

int jsonInt(const VVJsonRW& json, const char* path)
{
    return textToInt(jsonText(json, path));
}

double jsonDouble(const VVJsonRW& json, const char* path)
{
    bool ok = false;
    const double value = jsonText(json, path).toDouble(&ok);
    return ok ? value : 0.0;
}

bool jsonIsTrue(const VVJsonRW& json, const char* path)
{
    // The comparison is exact: "True" and "1" are false.
    return jsonText(json, path) == QLatin1String("true");
}

QString jsonArrayText(const VVJsonRW& json, const char* path, int index, const char* key)
{
    std::wstring value;
    json.getArrayValue(path, index, value, key);
    return QString::fromStdWString(value);
}

quint32 jsonArrayUnsigned(const VVJsonRW& json, const char* path, int index, const char* key)
{
    return textToUnsigned(jsonArrayText(json, path, index, key));
}

} // namespace protocol
