#pragma once
// One HTTPS request to send through an HttpsConnection, and its outcome.

#include "wirekit_global.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class HttpsRequestDelegatePrivate;

// Carries the URL, the body, its content type and a task id of one request
// and reports its end through done(). From HttpsConnection::request() on it
// belongs to the connection, which deletes it right after done().
class WIREKIT_EXPORT HttpsRequestDelegate : public QObject {
    Q_OBJECT
public:
    HttpsRequestDelegate();
    ~HttpsRequestDelegate() override;

    // An "https://" URL; any other scheme fails without being sent.
    void setUrl(const QString& url);
    QString url() const;
    // The port inside the URL; port() is -1 as an unsigned value when the URL names none.
    void setPort(unsigned int port);
    unsigned int port() const;
    void setPostData(const QByteArray& postData);
    QByteArray postData() const;
    // Default "application/x-www-form-urlencoded".
    void setContentType(const QString& contentType);
    QString contentType() const;
    void setTaskId(const QString& taskId);
    QString taskId() const;
    // False (the default) sends a GET without body, true a POST of postData.
    void setForcePost(bool forcePost);
    bool isForcePost() const;
    // The reply's HTTP status (0 when no reply arrived); valid inside done().
    int httpStatus() const;
    // Why the request failed, also when no reply arrived (time-out, refused
    // connection, unusable URL, HTTP status); empty on success. Valid inside
    // done(); never holds the URL.
    QString errorText() const;

signals:
    // Emitted once: bSucc is true only for a complete, verified transfer with
    // a 2xx status; data is the body that arrived, also on failure.
    void done(HttpsRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);

protected:
    void onData(bool ok, const QByteArray& data);

private:
    friend class HttpsConnection;
    void setHttpStatus(int httpStatus);
    void setErrorText(const QString& errorText);

    std::unique_ptr<HttpsRequestDelegatePrivate> m_d;
};
