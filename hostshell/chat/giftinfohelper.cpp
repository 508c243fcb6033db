#include "giftinfohelper.h"

#include "datacenter.h"
#include "retrybackoff.h"
#include "servercommu.h"
#include "serverevent.h"

#include "httpdownloader.h"
#include "httprequestdelegate.h"

#include "pubfunc.h"
#include "regularfile.h"

#include "logger.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QSaveFile>
#include <QTimer>

namespace {

const std::wstring kVersionSection = L"GiftVersion";
const std::wstring kVersionKey = L"VerFlag";

// The part of a logo address that names its cache file, or empty when it
// could not be a plain file name: empty, "." or "..", or holding a
// character that a file name cannot hold on any system the cache may be
// copied to (the separators, ":*?\"<>|", NUL and other control characters).
QString plainFileName(const QString& url)
{
    const QString name = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("\\/:*?\"<>|").contains(c))
            return QString();
    }
    return name;
}

QString storedVersionFlag()
{
    return QString::fromStdWString(pubfunc::getUserInfoString(kVersionSection, kVersionKey, std::wstring()));
}

} // namespace

class GiftInfoHelperPrivate {
public:
    GiftInfoHelperPrivate(DataCenter* dataCenter, ServerCommu* serverCommu, ServerEvent* serverEvent,
                          const GiftRetryPacing& pacing)
        : dataCenter(dataCenter)
        , serverCommu(serverCommu)
        , serverEvent(serverEvent)
        , pacing(pacing)
        , backoff(pacing.firstDelayMs, pacing.maxDelayMs)
    {
    }

    DataCenter* dataCenter;
    ServerCommu* serverCommu;
    ServerEvent* serverEvent;
    GiftRetryPacing pacing;

    QMap<int, QImage> images;  // only grows
    QList<GiftImageTask> queue;
    QString verFlag;

    // The one fetch in flight (or waiting for its retry): its request and
    // the task id it was sent with, which its completion must carry.
    bool busy = false;
    HttpRequestDelegate* request = nullptr;
    QString requestTaskId;
    quint64 requestCount = 0;
    int failedAttempts = 0;
    RetryBackoff backoff;
    QTimer retryTimer;
    // A picture of the current set was skipped: the flag is not written.
    bool setIncomplete = false;
    // The flag whose set the cache was last cleared for: pictures fetched
    // since belong to it and stay when another list of it arrives.
    bool cleared = false;
    QString clearedFor;
};

GiftInfoHelper::GiftInfoHelper(DataCenter* dataCenter, ServerCommu* serverCommu, ServerEvent* serverEvent,
                               QObject* parent, GiftRetryPacing pacing)
    : QObject(parent)
    , m_d(std::make_unique<GiftInfoHelperPrivate>(dataCenter, serverCommu, serverEvent, pacing))
{
    m_d->retryTimer.setSingleShot(true);
    connect(&m_d->retryTimer, &QTimer::timeout, this, &GiftInfoHelper::on_retryTimer_timeout);
}

GiftInfoHelper::~GiftInfoHelper()
{
    logInfo("GiftInfoHelper::~GiftInfoHelper");
}

void GiftInfoHelper::init()
{
    connect(m_d->serverEvent, &ServerEvent::sigGiftVersionFlagResp, this,
            &GiftInfoHelper::on_sigGiftVersionFlagResp);
    connect(m_d->serverEvent, &ServerEvent::sigGiftListResp, this, &GiftInfoHelper::on_sigGiftListResp);
}

QImage GiftInfoHelper::giftImage(int id) const
{
    return m_d->images.value(id);
}

int GiftInfoHelper::pendingTaskCount() const
{
    return int(m_d->queue.size());
}

QString GiftInfoHelper::giftCacheFilePath(int id, const QString& url)
{
    const QString name = plainFileName(url);
    if (name.isEmpty())
        return QString();
    return QStringLiteral("%1/%2_%3").arg(QString::fromStdWString(pubfunc::getAppCacheDirPath())).arg(id).arg(name);
}

void GiftInfoHelper::on_sigGiftVersionFlagResp(QString verFlag)
{
    logInfo("GiftInfoHelper::on_sigGiftVersionFlagResp");
    m_d->serverCommu->reqGiftInfoList();
    m_d->verFlag = verFlag;
}

void GiftInfoHelper::on_sigGiftListResp()
{
    logInfo("GiftInfoHelper::on_sigGiftListResp");
    clearCacheIfVersionChanged();
    // Tasks already waiting stay in front.
    for (const GiftInfo& gift : m_d->dataCenter->giftList())
        m_d->queue.append(GiftImageTask{int(gift.id), gift.logo});
    downloadNext();
}

void GiftInfoHelper::clearCacheIfVersionChanged()
{
    GiftInfoHelperPrivate* d = m_d.get();
    if (storedVersionFlag() == d->verFlag || (d->cleared && d->clearedFor == d->verFlag))
        return;
    d->cleared = true;
    d->clearedFor = d->verFlag;
    // Pictures of gifts no longer listed stay.
    for (const GiftInfo& gift : d->dataCenter->giftList()) {
        const QString path = giftCacheFilePath(int(gift.id), gift.logo);
        if (!path.isEmpty())
            QFile::remove(path);
    }
}

void GiftInfoHelper::downloadNext()
{
    GiftInfoHelperPrivate* d = m_d.get();
    if (d->busy)
        return;
    while (!d->queue.isEmpty()) {
        const GiftImageTask head = d->queue.front();
        const QString path = giftCacheFilePath(head.id, head.url);
        if (path.isEmpty()) {
            // Nowhere to keep it: the gift has no picture.
            logWarning("GiftInfoHelper::downloadNext id = %d: the logo address names no file", head.id);
            d->images.insert(head.id, QImage());
            d->queue.pop_front();
            continue;
        }
        if (!QFileInfo(path).isFile())
            break;
        loadImage(head);
        d->queue.pop_front();
    }
    if (d->queue.isEmpty()) {
        queueEmptied();
        return;
    }
    fetchHead();
}

void GiftInfoHelper::fetchHead()
{
    GiftInfoHelperPrivate* d = m_d.get();
    d->busy = true;
    d->requestTaskId = QStringLiteral("gift-%1").arg(++d->requestCount);
    d->request = HttpDownloader::get(d->queue.front().url, this,
                                     SLOT(on_download_done(HttpRequestDelegate*, bool, const QByteArray&)));
    if (!d->request) {
        headFailed();
        return;
    }
    d->request->setTaskId(d->requestTaskId);
}

void GiftInfoHelper::on_download_done(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    GiftInfoHelperPrivate* d = m_d.get();
    if (!d->busy || !reqDelegate || reqDelegate != d->request || reqDelegate->taskId() != d->requestTaskId) {
        logWarning("GiftInfoHelper::on_download_done a reply that answers no fetch of ours is dropped");
        return;
    }
    d->request = nullptr;
    if (d->queue.isEmpty()) {
        d->busy = false;
        return;
    }
    if (!bSucc) {
        headFailed();
        return;
    }
    const GiftImageTask head = d->queue.front();
    if (!saveToCache(head, data))
        logWarning("GiftInfoHelper::on_download_done id = %d: the picture cannot be cached", head.id);
    loadImage(head);
    takeHead();
}

void GiftInfoHelper::headFailed()
{
    GiftInfoHelperPrivate* d = m_d.get();
    d->request = nullptr;
    const GiftImageTask& head = d->queue.front();
    if (d->failedAttempts < d->pacing.retries) {
        ++d->failedAttempts;
        const int delayMs = d->backoff.takeDelayMs();
        logWarning("GiftInfoHelper::headFailed id = %d: asked again in %d ms", head.id, delayMs);
        d->retryTimer.start(delayMs);
        return;
    }
    logWarning("GiftInfoHelper::headFailed id = %d: skipped after %d retries until the next start", head.id,
               d->failedAttempts);
    d->setIncomplete = true;
    takeHead();
}

void GiftInfoHelper::on_retryTimer_timeout()
{
    GiftInfoHelperPrivate* d = m_d.get();
    d->busy = false;
    downloadNext();
}

void GiftInfoHelper::takeHead()
{
    GiftInfoHelperPrivate* d = m_d.get();
    d->queue.pop_front();
    d->busy = false;
    d->failedAttempts = 0;
    d->backoff.reset();
    if (d->queue.isEmpty()) {
        // Only a completion that empties the queue records the set.
        if (!d->setIncomplete)
            pubfunc::setUserInfoString(kVersionSection, kVersionKey, d->verFlag.toStdWString());
        queueEmptied();
        return;
    }
    downloadNext();
}

void GiftInfoHelper::queueEmptied()
{
    m_d->setIncomplete = false;
}

void GiftInfoHelper::loadImage(const GiftImageTask& task)
{
    QImage image;
    std::string bytes;
    const QString path = giftCacheFilePath(task.id, task.url);
    if (!path.isEmpty() && kxplat::readRegularFile(path.toStdString(), bytes) == kxplat::RegularFileStatus::Ok)
        image = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
    // Also a null picture: the chat then shows the built-in one, or none.
    m_d->images.insert(task.id, image);
}

bool GiftInfoHelper::saveToCache(const GiftImageTask& task, const QByteArray& data) const
{
    const QString path = giftCacheFilePath(task.id, task.url);
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    return file.commit();
}
