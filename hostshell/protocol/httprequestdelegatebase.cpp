/*
 * Prepares a request to the live API: construction sets the port and the reply limit, setPostData
 * serialises, compresses and scrambles a packet, and apiUrl builds the address. The address
 * carries no port, as that is set on the request separately.
 */
#include "httprequestdelegatebase.h"

#include "endpointsettings.h"
#include "httpbodycodec.h"
#include "httppacketbase.h"
#include "protocolsettings.h"
#include "protocoltuning.h"
#include "secretmask.h"

#include "logger.h"

#include <string>

namespace protocol {

HttpRequestDelegateBase::HttpRequestDelegateBase()
{
    setPort(getLiveServerPort());
    // A reply body is bounded on the wire as it is once inflated.
    setMaxReplyBytes(static_cast<qint64>(tuning::kMaxReplyBodyBytes));
}

HttpRequestDelegateBase::~HttpRequestDelegateBase() = default;

bool HttpRequestDelegateBase::setPostData(HttpPacketBase* packet)
{
    // Cleared first, so that an early return cannot leave an earlier packet's body in place.
    HttpRequestDelegate::setPostData(QByteArray());
    std::string text;
    if (!packet || !packet->json.toString(text)) {
        logError("HttpRequestDelegateBase::setPostData url = %s: the packet has no document",
                 url().toUtf8().constData());
        return false;
    }
    // A failed gzip gives empty bytes, which encode to an empty body, so one check covers both
    // steps.
    const QByteArray body = encodeHttpBody(gzipCompress(QByteArray::fromStdString(text)));
    if (body.isEmpty()) {
        logError("HttpRequestDelegateBase::setPostData url = %s: the body could not be encoded: %s",
                 url().toUtf8().constData(), maskSecretsForLog(text).c_str());
        return false;
    }
    HttpRequestDelegate::setPostData(body);
    return true;
}

QString HttpRequestDelegateBase::apiUrl(const char* actionPath)
{
    const auto settings = ProtocolSettings::current();
    // The three values are filled in together, so a "%" in one of them is not taken for a place
    // marker.
    return QStringLiteral("%1://%2/api/pc/v1/%3")
        .arg(QString::fromStdString(settings->liveScheme()), getLiveServerHost(), QString::fromLatin1(actionPath));
}

} // namespace protocol
