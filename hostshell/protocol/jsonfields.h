#pragma once
// Typed access to the values of a packet's JSON: texts as QString, numbers
// converted in base 10 (0 when a text is not a number), booleans true only
// for the word "true".

#include "vvjsonrw.h"

#include <QByteArray>
#include <QString>

namespace protocol {

void setJsonString(VVJsonRW& json, const char* path, const QString& value);
void setJsonNumber(VVJsonRW& json, const char* path, quint32 value);

QString jsonText(const VVJsonRW& json, const char* path);
QByteArray jsonBytes(const VVJsonRW& json, const char* path);
quint32 jsonUnsigned(const VVJsonRW& json, const char* path);
int jsonInt(const VVJsonRW& json, const char* path);
double jsonDouble(const VVJsonRW& json, const char* path);
bool jsonIsTrue(const VVJsonRW& json, const char* path);

QString jsonArrayText(const VVJsonRW& json, const char* path, int index, const char* key);
quint32 jsonArrayUnsigned(const VVJsonRW& json, const char* path, int index, const char* key);

// Base-10 conversions of a value's text; 0 when it is not a number.
quint32 textToUnsigned(const QString& text);
int textToInt(const QString& text);

} // namespace protocol
