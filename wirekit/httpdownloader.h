#pragma once
// Fetches files by URL for a receiver's slot through one process-wide pool.

#include "httprequestdelegate.h"
#include "wirekit_global.h"

#include <QObject>
#include <QString>

#include <functional>

class HttpConnection;

// Bounds of one download tighter than the pool's; 0 keeps the pool's.
struct DownloadLimits {
    qint64 maxBytes = 0;
    int timeoutMs = 0;
};

// The pool (twenty workers) is made on first use and kept until the process
// ends. Every download is a GET bounded in size; the receiver's slot, given
// in Qt's string form with the signature
// (HttpRequestDelegate*, bool, const QByteArray&), runs once per download.
class WIREKIT_EXPORT HttpDownloader : public QObject {
    Q_OBJECT
public:
    // Returns the queued delegate (it belongs to the pool: the caller may set
    // its task id before returning to the event loop and must not use it
    // after done), or null when nothing was sent.
    static HttpRequestDelegate* get(const QString& url, const QObject* receiver, const char* member,
                                    DownloadLimits limits = DownloadLimits());
    // As get() above, for a member function of the receiver: a slot that is
    // renamed or changes its signature fails the build, not the download.
    template <typename Receiver>
    static HttpRequestDelegate* get(const QString& url, const Receiver* receiver,
                                    void (Receiver::*slot)(HttpRequestDelegate*, bool, const QByteArray&),
                                    DownloadLimits limits = DownloadLimits())
    {
        return queue(url, receiver, [receiver, slot](HttpRequestDelegate* delegate) {
            return bool(QObject::connect(delegate, &HttpRequestDelegate::done, receiver, slot));
        }, limits);
    }
    // As get(), and the body is put under filePath through a temporary file
    // and a rename before the slot hears of success; a failed or cut-short
    // download leaves filePath as it was.
    static HttpRequestDelegate* getToFile(const QString& url, const QString& filePath, const QObject* receiver,
                                          const char* member, DownloadLimits limits = DownloadLimits());

    // Settings of the process-wide pool; they apply to later downloads.
    static void setMaxDownloadBytes(qint64 maxDownloadBytes);
    static qint64 maxDownloadBytes();
    static void setRequestTimeoutMs(int timeoutMs);
    static int requestTimeoutMs();

private:
    HttpDownloader() = delete;
    static HttpConnection* connection();
    // Queues a GET whose done signal `connectDone` connects to `receiver`.
    static HttpRequestDelegate* queue(const QString& url, const QObject* receiver,
                                      const std::function<bool(HttpRequestDelegate*)>& connectDone,
                                      DownloadLimits limits);
};
