#pragma once
// One HTTP request to send through an HttpConnection, and its outcome.

#include "wirekit_global.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class HttpRequestDelegatePrivate;

// Carries the URL, the port, the body and a task id of one request and
// reports its end through done(). From HttpConnection::request() on it
// belongs to the connection, which deletes it right after done(): receivers
// keep no pointer to it and must be connected directly, not queued.
class WIREKIT_EXPORT HttpRequestDelegate : public QObject {
    Q_OBJECT
public:
    HttpRequestDelegate();
    ~HttpRequestDelegate() override;

    // The full URL: "http://" or "https://" (http when missing), host,
    // optional port, path and optional query.
    void setUrl(const QString& url);
    QString url() const;
    // The port used when the URL names none (default 80).
    void setPort(unsigned int port);
    unsigned int port() const;
    void setPostData(const QByteArray& postData);
    QByteArray postData() const;
    // Replaces the counter value given at construction.
    void setTaskId(const QString& taskId);
    QString taskId() const;
    // True (the default) sends postData by POST, false a GET without body.
    void setForcePost(bool forcePost);
    bool isForcePost() const;

    // A reply whose body grows beyond this fails; 0 (the default) sets no bound.
    void setMaxReplyBytes(qint64 maxReplyBytes);
    qint64 maxReplyBytes() const;
    // A request still running after this long fails; 0 (the default) keeps
    // the time-out of the pool that runs it. Read when the request starts.
    void setRequestTimeoutMs(int timeoutMs);
    int requestTimeoutMs() const;
    // When set, a successful body is also put under this file name, through
    // a temporary file and a rename, before done() reports success.
    void setTargetFile(const QString& path);
    QString targetFile() const;
    // The reply's HTTP status (0 when no reply arrived); valid inside done().
    int httpStatus() const;
    // Why the request failed, also when no reply arrived (time-out, refused
    // connection, unusable URL, HTTP status); empty on success. Valid inside
    // done(); never holds the URL.
    QString errorText() const;

    // Whether setPort() was called: else the URL's scheme picks the port.
    bool hasExplicitPort() const;

signals:
    // Emitted once: bSucc is true only for a complete transfer with a 2xx
    // status; data is the body that arrived, also on failure.
    void done(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);

private:
    friend class HttpConnection;
    void onData(bool ok, const QByteArray& data);
    void setHttpStatus(int httpStatus);
    void setErrorText(const QString& errorText);

    std::unique_ptr<HttpRequestDelegatePrivate> m_d;
};
