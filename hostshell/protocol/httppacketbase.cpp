/*
 * Writes the header that requests share and reads the fields that replies share, both through the
 * packet's own JSON document. Reading goes from decoding to parsing to the common fields, and last
 * to the virtual readFields.
 */
#include "httppacketbase.h"

#include "clientfacts.h"
#include "endpointsettings.h"
#include "httpbodycodec.h"
#include "jsonfields.h"

namespace protocol {

HttpPacketBase::~HttpPacketBase() = default;

void HttpPacketBase::marshal()
{
    setJsonNumber(json, "id", getTickCount());
    setJsonString(json, "encrypt", QStringLiteral("md5"));
    setJsonString(json, "sign", QString());
    setJsonString(json, "client/caller", QStringLiteral("tavix.live.app"));
    setJsonString(json, "client/si", getSingleInstanceUuid());
    setJsonString(json, "client/ve", installedVersion());
    setJsonString(json, "client/os", QStringLiteral("pc"));
    setJsonString(json, "client/fr", QStringLiteral("pc-32"));
    setJsonString(json, "client/nt", QStringLiteral("unavailable"));
    setJsonString(json, "client/ex", QString());
}

ReplyRead HttpPacketBase::unmarshal(const QByteArray& data)
{
    DecodedReplyBody body = decodeReplyBody(data);
    ReplyRead read{body.fault};
    // The parse also runs on the empty text of a failed decode, but the decoder's fault is then
    // kept and not replaced by BadJson.
    if (!json.parse(body.text.constData()) && read.isRead())
        read.fault = ReplyFault::BadJson;
    const QString codeText = jsonText(json, "state/code");
    // A missing code gives 1001 and one that is not a number gives 0; neither counts as success.
    resultCode = codeText.isEmpty() ? kUndecodableCode : textToUnsigned(codeText);
    msg = jsonText(json, "state/msg");
    readFields();
    return read;
}

void HttpPacketBase::readFields() {}

bool HttpPacketBase::isSuccess() const
{
    return resultCode == kSuccessCode;
}

} // namespace protocol
