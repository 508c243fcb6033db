/*
 * Converts a chat message to and from JSON. The two directions are not mirror images: marshal()
 * writes a flat object, while unmarshal() looks for most fields under "data", so it can't read
 * back what marshal() wrote. Both work on the same members, and a received body replaces whatever
 * they held.
 */
#include "danmumessagebody.h"

#include "endpointsettings.h"
#include "jsonfields.h"
#include "vvjsonrw.h"

#include <string>

namespace protocol {

// sid copies uuid, which works because uuid is declared, and so initialized, first.
DanMuMessageBody::DanMuMessageBody() : uuid(getSingleInstanceUuid()), sid(uuid) {}

DanMuMessageBody::~DanMuMessageBody() = default;

QByteArray DanMuMessageBody::marshal()
{
    VVJsonRW json;
    setJsonNumber(json, "msgType", msgType);
    setJsonNumber(json, "roomId", roomId);
    setJsonNumber(json, "uid", uid);
    setJsonNumber(json, "userType", userType);
    setJsonString(json, "liveId", liveId);
    setJsonString(json, "uuid", uuid);
    setJsonString(json, "nickname", nickname);
    setJsonString(json, "content", content);
    setJsonString(json, "sid", sid);
    std::string text;
    json.toString(text);
    // The line feed is part of the body and therefore counts in the frame's length.
    text += '\n';
    return QByteArray::fromStdString(text);
}

DanMuParseResult DanMuMessageBody::unmarshal(const QByteArray& data)
{
    VVJsonRW json;
    std::string error;
    // The body may hold NUL bytes: parse stops there, as for a C string.
    const bool parsed = json.parse(data.constData(), &error);
    // The fields are read even after a failed parse, so that no value of an earlier message
    // survives in a reused object. This also replaces the uuid and sid set by the constructor.
    status = jsonText(json, "status");
    statusCode = jsonText(json, "statusCode");
    msg = jsonText(json, "msg");
    msgType = jsonUnsigned(json, "data/msgType");
    roomId = jsonUnsigned(json, "data/roomId");
    liveId = jsonText(json, "data/liveId");
    uuid = jsonText(json, "data/uuid");
    sid = jsonText(json, "data/sid");
    uid = jsonUnsigned(json, "data/uid");
    userType = jsonUnsigned(json, "data/userType");
    nickname = jsonText(json, "data/nickname");
    content = jsonText(json, "data/content");
    onlineNum = jsonUnsigned(json, "data/onlineNum");
    giftId = jsonUnsigned(json, "data/giftId");
    giftNum = jsonUnsigned(json, "data/giftNum");
    giftCost = jsonDouble(json, "data/giftCost");
    roomTitle = jsonText(json, "data/roomTitle");
    if (parsed)
        return DanMuParseResult::parsed();
    QString reason = QString::fromStdString(error);
    // Reported only on failure, as a likely reason for text that ends too early: a NUL at index 12
    // of 40 bytes hides the last 27 from the parser.
    const qsizetype nul = data.indexOf('\0');
    if (nul >= 0)
        reason += QStringLiteral(" (a NUL byte at %1 of %2 ends the text)").arg(nul).arg(data.size());
    return DanMuParseResult::failed(reason);
}

unsigned int DanMuMessageBody::statusCodeValue() const
{
    return textToUnsigned(statusCode);
}

} // namespace protocol
