#pragma once
// The base of every API request delegate: a Wirekit request aimed at the
// live API's port, whose body is a packet's scrambled JSON.

#include "httprequestdelegate.h"

#include <QString>

namespace protocol {

struct HttpPacketBase;

class HttpRequestDelegateBase : public HttpRequestDelegate {
public:
    HttpRequestDelegateBase();
    ~HttpRequestDelegateBase() override;

    using HttpRequestDelegate::setPostData;
    // Turns the (marshalled) packet's JSON into this request's body:
    // compact UTF-8, gzip, scrambled with the request key. False, with an
    // error line, when the body cannot be made; the body is then empty and
    // the request should not be sent.
    bool setPostData(HttpPacketBase* packet);

protected:
    // "<scheme>://<live host>/api/pc/v1/<actionPath>".
    static QString apiUrl(const char* actionPath);
};

} // namespace protocol
