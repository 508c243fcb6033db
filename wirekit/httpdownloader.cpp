/*
 * Turns a URL and a receiver into a bounded GET on one shared pool, which is made by the first
 * download. The public calls all end in queueDownload(), which sets up the delegate, connects its
 * done signal and only then queues it. The settings live apart from the pool, so they can be
 * changed before it exists. The size bound is copied into each delegate as it is queued, while the
 * time-out is pushed to the pool.
 */
#include "httpdownloader.h"

#include "httpconnection.h"
#include "httprequestdelegate.h"
#include "requesturl.h"
#include "wirekittuning.h"

#include <QtDebug>

#include <algorithm>

namespace {

struct DownloaderSettings {
    qint64 maxDownloadBytes = wirekit::tuning::kDefaultMaxDownloadBytes;
    int requestTimeoutMs = wirekit::tuning::kDefaultRequestTimeoutMs;
};

// A local static is built on the first call, so code that runs during static initialisation can
// already use it.
DownloaderSettings& settings()
{
    static DownloaderSettings instance;
    return instance;
}

// Never deleted: delegates of the pool may still be running when the
// program ends.
HttpConnection* processPool = nullptr;

// Where a slot that does not match would never hear of its download.
void logUndeliverable(const char* slot, const QString& url)
{
    qWarning().noquote() << "HttpDownloader::get cannot deliver to" << (slot ? slot : "(no slot)")
                         << "url =" << wirekit::urlForLog(url);
}

HttpRequestDelegate* queueDownload(HttpConnection* pool, const QString& url, const QString& filePath,
                                   const std::function<bool(HttpRequestDelegate*)>& connectDone,
                                   const char* slotForLog, const DownloadLimits& limits)
{
    if (!pool)
        return nullptr;
    auto* delegate = new HttpRequestDelegate;
    delegate->setUrl(url);
    delegate->setForcePost(false);
    const qint64 poolMaxBytes = settings().maxDownloadBytes;
    // A caller can tighten the pool's bound but not widen it: with a pool bound of 100, a limit of
    // 30 gives 30, 500 gives 100, and 0 or less gives 100.
    delegate->setMaxReplyBytes(limits.maxBytes > 0 ? std::min(limits.maxBytes, poolMaxBytes) : poolMaxBytes);
    delegate->setRequestTimeoutMs(limits.timeoutMs);
    delegate->setTargetFile(filePath);
    // Connected before queueing, so the result cannot come before anyone listens. On failure the
    // pool has not seen the delegate yet, so it is deleted here.
    if (!connectDone(delegate)) {
        logUndeliverable(slotForLog, url);
        delete delegate;
        return nullptr;
    }
    // The pool owns the delegate from here on. The pointer is still valid to return because done()
    // does not fire inside request().
    pool->request(delegate);
    return delegate;
}

// The receiver's slot in Qt's string form, as the callers of get() give it.
std::function<bool(HttpRequestDelegate*)> connectByName(const QObject* receiver, const char* member)
{
    // The captured pointers are used before get() or getToFile() returns, so they need to live
    // only for that call. The leading 2 in the signal's text is the mark that Qt's SIGNAL() macro
    // puts there, and Qt normalises the spaces. A null receiver or member makes the connection
    // fail.
    return [receiver, member](HttpRequestDelegate* delegate) {
        return receiver && member
            && QObject::connect(delegate, "2done( HttpRequestDelegate*, bool, const QByteArray& )", receiver, member);
    };
}

} // namespace

HttpConnection* HttpDownloader::connection()
{
    if (!processPool) {
        processPool = new HttpConnection(nullptr, wirekit::tuning::kDefaultWorkerCount);
        // Brings in a time-out that was set before the pool existed.
        processPool->setRequestTimeoutMs(settings().requestTimeoutMs);
    }
    return processPool;
}

HttpRequestDelegate* HttpDownloader::get(const QString& url, const QObject* receiver, const char* member,
                                         DownloadLimits limits)
{
    return queueDownload(connection(), url, QString(), connectByName(receiver, member), member, limits);
}

HttpRequestDelegate* HttpDownloader::queue(const QString& url, const QObject* receiver,
                                           const std::function<bool(HttpRequestDelegate*)>& connectDone,
                                           DownloadLimits limits)
{
    // Checked here because the class name, which stands in for the slot's name in the log, is read
    // through the receiver below.
    if (!receiver) {
        logUndeliverable(nullptr, url);
        return nullptr;
    }
    return queueDownload(connection(), url, QString(), connectDone, receiver->metaObject()->className(), limits);
}

HttpRequestDelegate* HttpDownloader::getToFile(const QString& url, const QString& filePath, const QObject* receiver,
                                               const char* member, DownloadLimits limits)
{
    // get() passes an empty path to mean no target file, so an empty one has to be stopped here.
    if (filePath.isEmpty()) {
        qWarning().noquote() << "HttpDownloader::getToFile has no file for url =" << wirekit::urlForLog(url);
        return nullptr;
    }
    return queueDownload(connection(), url, filePath, connectByName(receiver, member), member, limits);
}

void HttpDownloader::setMaxDownloadBytes(qint64 maxDownloadBytes)
{
    if (maxDownloadBytes <= 0) {
        qWarning("HttpDownloader::setMaxDownloadBytes ignores %lld: downloads stay bounded", maxDownloadBytes);
        return;
    }
    // Delegates that are already queued keep the bound they were given.
    settings().maxDownloadBytes = maxDownloadBytes;
}

qint64 HttpDownloader::maxDownloadBytes() { return settings().maxDownloadBytes; }

void HttpDownloader::setRequestTimeoutMs(int timeoutMs)
{
    if (timeoutMs <= 0) {
        qWarning("HttpDownloader::setRequestTimeoutMs ignores %d ms: every download needs a time-out", timeoutMs);
        return;
    }
    settings().requestTimeoutMs = timeoutMs;
    // Without a pool the stored value is enough: connection() applies it when it makes one.
    if (processPool)
        processPool->setRequestTimeoutMs(timeoutMs);
}

int HttpDownloader::requestTimeoutMs() { return settings().requestTimeoutMs; }
