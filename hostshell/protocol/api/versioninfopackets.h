/*
 * The request has nothing to fill in; the reply is a flat set of texts about one package, filled
 * together or, on failure, not at all.
 */
#pragma once
// ClientInfoApiController/upgrade: the newest version the platform offers.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

namespace protocol {

struct VersionInfoReqPacket : HttpPacketBase {
    void marshal() override;
};

struct VersionInfoRespPacket : HttpPacketBase {
    QString id;
    QString versionCode;
    QString versionName;
    QString downloadUrl;
    QString iconUrl;
    // A text and not a bool: compare its content, since "0" is not empty.
    QString force;
    QString description;
    QString uploadTime;
    QString packageSize;
    QString headMD5;
    QString tailCrc;
    QString hashSize;
    QString createTime;
    QString modifyTime;

protected:
    void readFields() override;
};

class VersionInfoHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    VersionInfoHttpRequestDelegate();
};

} // namespace protocol
