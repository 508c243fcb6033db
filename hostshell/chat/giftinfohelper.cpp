#include "giftinfohelper.h"

#include "datacenter.h"
#include "retrybackoff.h"
#include "servercommu.h"
#include "serverevent.h"

#include "httpdownloader.h"
#include "httprequestdelegate.h"

#include "atomicfile.h"
#include "pubfunc.h"
#include "regularfile.h"

#include "logger.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

namespace tuning = chat::tuning;

const std::wstring kVersionSection = L"GiftVersion";
const std::wstring kVersionKey = L"VerFlag";

// Raster formats whose header states the picture's size, so the decode
// bound is checked before any pixel is decoded; anything else (vector
// pictures, formats that only learn their size by decoding) is no gift
// picture.
const QByteArray kPictureFormats[] = {"png", "jpeg", "gif", "bmp", "webp"};

constexpr int kBytesPerPixel = 4;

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

// The picture decoded straight at the size a chat line shows it, or null
// with the reason in `whyNot`.
QImage decodeAtShownSize(const QByteArray& bytes, QString& whyNot)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(int(tuning::kGiftMaxDecodeBytes / (1024 * 1024)));
    const QByteArray format = reader.format();
    if (std::find(std::begin(kPictureFormats), std::end(kPictureFormats), format) == std::end(kPictureFormats)) {
        whyNot = format.isEmpty() ? QStringLiteral("not a picture")
                                  : QStringLiteral("a picture of format %1").arg(QString::fromLatin1(format));
        return QImage();
    }
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        whyNot = QStringLiteral("no picture size in its header");
        return QImage();
    }
    if (qint64(size.width()) * size.height() * kBytesPerPixel > tuning::kGiftMaxDecodeBytes) {
        whyNot = QStringLiteral("%1 x %2 is too large to decode").arg(size.width()).arg(size.height());
        return QImage();
    }
    const int side = tuning::kGiftPictureSize;
    reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) {
        whyNot = reader.errorString();
        return QImage();
    }
    // The form the chat view draws without converting.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

// The bytes of a cache file, or empty when it is missing, no regular file
// or larger than any downloaded picture can be.
QByteArray readCacheFile(const QString& path, QString& whyNot)
{
    kxplat::UniqueFd fd;
    const kxplat::RegularFileStatus status = kxplat::openRegularFile(QFile::encodeName(path).toStdString(), fd);
    if (status != kxplat::RegularFileStatus::Ok) {
        whyNot = QString::fromLatin1(kxplat::regularFileStatusText(status));
        return QByteArray();
    }
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        whyNot = file.errorString();
        return QByteArray();
    }
    QByteArray bytes = file.read(tuning::kGiftMaxDownloadBytes + 1);
    if (bytes.size() > tuning::kGiftMaxDownloadBytes) {
        whyNot = QStringLiteral("larger than a gift picture");
        return QByteArray();
    }
    return bytes;
}

} // namespace

// One picture still to load or fetch.
struct GiftFetch {
    enum class State { Ready, InFlight, Waiting };

    GiftFetch(const GiftImageTask& task, quint64 serial, const GiftFetchPacing& pacing)
        : task(task), serial(serial), backoff(pacing.firstDelayMs, pacing.maxDelayMs)
    {
    }

    GiftImageTask task;
    quint64 serial;  // tells a due retry whether its fetch is still queued
    State state = State::Ready;
    // The request in flight and the task id it was sent with, which its
    // completion must carry.
    HttpRequestDelegate* request = nullptr;
    QString requestTaskId;
    int failures = 0;
    RetryBackoff backoff;  // this address's own pace
};

class GiftInfoHelperPrivate {
public:
    GiftInfoHelperPrivate(DataCenter* dataCenter, ServerCommu* serverCommu, ServerEvent* serverEvent,
                          const GiftFetchPacing& pacing)
        : dataCenter(dataCenter), serverCommu(serverCommu), serverEvent(serverEvent), pacing(pacing)
    {
    }

    std::vector<std::unique_ptr<GiftFetch>>::iterator find(quint64 serial)
    {
        return std::find_if(queue.begin(), queue.end(), [&](const auto& fetch) { return fetch->serial == serial; });
    }
    int inFlight() const
    {
        return int(std::count_if(queue.begin(), queue.end(),
                                 [](const auto& fetch) { return fetch->state == GiftFetch::State::InFlight; }));
    }

    DataCenter* dataCenter;
    ServerCommu* serverCommu;
    ServerEvent* serverEvent;
    GiftFetchPacing pacing;

    QMap<int, QImage> images;  // an entry is replaced, never removed
    qint64 heldBytes = 0;
    std::vector<std::unique_ptr<GiftFetch>> queue;  // list order
    quint64 fetchCount = 0;
    QString verFlag;

    // A picture of the current set was fetched, or one was skipped: the
    // flag is written when the queue empties after a fetch, and not when
    // a picture is missing.
    bool fetchedSome = false;
    bool setIncomplete = false;
    // The flag whose set the cache was last cleared for: pictures fetched
    // since belong to it and stay when another list of it arrives.
    bool cleared = false;
    QString clearedFor;
};

GiftInfoHelper::GiftInfoHelper(DataCenter* dataCenter, ServerCommu* serverCommu, ServerEvent* serverEvent,
                               QObject* parent, GiftFetchPacing pacing)
    : QObject(parent)
    , m_d(std::make_unique<GiftInfoHelperPrivate>(dataCenter, serverCommu, serverEvent, pacing))
{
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

int GiftInfoHelper::fetchesInFlight() const
{
    return m_d->inFlight();
}

int GiftInfoHelper::heldPictureCount() const
{
    return int(m_d->images.size());
}

qint64 GiftInfoHelper::heldPictureBytes() const
{
    return m_d->heldBytes;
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
    GiftInfoHelperPrivate* d = m_d.get();
    logInfo("GiftInfoHelper::on_sigGiftListResp");
    clearCacheIfVersionChanged();
    // Tasks already waiting stay in front; a gift already waiting for the
    // same address is not queued twice.
    int refused = 0;
    for (const GiftInfo& gift : d->dataCenter->giftList()) {
        const GiftImageTask task{int(gift.id), gift.logo};
        const bool waiting = std::any_of(d->queue.begin(), d->queue.end(), [&](const auto& fetch) {
            return fetch->task.id == task.id && fetch->task.url == task.url;
        });
        if (waiting)
            continue;
        if (int(d->queue.size()) >= tuning::kGiftMaxPictures) {
            ++refused;
            continue;
        }
        d->queue.push_back(std::make_unique<GiftFetch>(task, ++d->fetchCount, d->pacing));
    }
    if (refused > 0)
        logWarning("GiftInfoHelper::on_sigGiftListResp %d gifts beyond %d pictures get none", refused,
                   tuning::kGiftMaxPictures);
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
    loadCachedPictures();
    startFetches();
    if (m_d->queue.empty())
        queueEmptied();
}

void GiftInfoHelper::loadCachedPictures()
{
    GiftInfoHelperPrivate* d = m_d.get();
    for (auto it = d->queue.begin(); it != d->queue.end();) {
        GiftFetch& fetch = **it;
        if (fetch.state != GiftFetch::State::Ready) {
            ++it;
            continue;
        }
        const QString path = giftCacheFilePath(fetch.task.id, fetch.task.url);
        if (path.isEmpty()) {
            // Nowhere to keep it: the gift has no picture.
            logWarning("GiftInfoHelper::downloadNext id = %d: the logo address names no file", fetch.task.id);
            keepImage(fetch.task.id, QImage());
        } else if (QFileInfo(path).isFile()) {
            loadImage(fetch.task);
        } else {
            ++it;
            continue;
        }
        it = d->queue.erase(it);
    }
}

void GiftInfoHelper::startFetches()
{
    GiftInfoHelperPrivate* d = m_d.get();
    int inFlight = d->inFlight();
    while (inFlight < tuning::kGiftFetchesInFlight) {
        // The ready picture tried the fewest times, the first in list order
        // among those: a picture never tried overtakes the retries.
        GiftFetch* next = nullptr;
        for (const auto& fetch : d->queue) {
            if (fetch->state == GiftFetch::State::Ready && (!next || fetch->failures < next->failures))
                next = fetch.get();
        }
        if (!next)
            return;
        next->state = GiftFetch::State::InFlight;
        next->requestTaskId = QStringLiteral("gift-%1-%2").arg(next->serial).arg(next->failures);
        next->request = HttpDownloader::get(next->task.url, this, &GiftInfoHelper::on_download_done,
                                            DownloadLimits{tuning::kGiftMaxDownloadBytes, d->pacing.requestTimeoutMs});
        if (!next->request) {
            fetchFailed(next->serial, QStringLiteral("the request could not be sent"), 0);
            continue;
        }
        next->request->setTaskId(next->requestTaskId);
        ++inFlight;
    }
}

void GiftInfoHelper::on_download_done(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    GiftInfoHelperPrivate* d = m_d.get();
    const auto it = std::find_if(d->queue.begin(), d->queue.end(), [&](const auto& fetch) {
        return reqDelegate && fetch->state == GiftFetch::State::InFlight && fetch->request == reqDelegate
               && fetch->requestTaskId == reqDelegate->taskId();
    });
    if (it == d->queue.end()) {
        logWarning("GiftInfoHelper::on_download_done a reply that answers no fetch of ours is dropped");
        return;
    }
    GiftFetch& fetch = **it;
    fetch.request = nullptr;
    if (!bSucc) {
        fetchFailed(fetch.serial, reqDelegate->errorText(), reqDelegate->httpStatus());
        downloadNext();
        return;
    }
    const GiftImageTask task = fetch.task;
    d->queue.erase(it);
    d->fetchedSome = true;
    if (saveToCache(task, data)) {
        QString whyNot;
        const QImage image = decodeAtShownSize(data, whyNot);
        if (image.isNull())
            logWarning("GiftInfoHelper::on_download_done id = %d: no picture shown (%s)", task.id,
                       qUtf8Printable(whyNot));
        keepImage(task.id, image);
    } else {
        keepImage(task.id, QImage());
    }
    downloadNext();
}

void GiftInfoHelper::fetchFailed(quint64 fetchSerial, const QString& why, int httpStatus)
{
    GiftInfoHelperPrivate* d = m_d.get();
    const auto it = d->find(fetchSerial);
    if (it == d->queue.end())
        return;
    GiftFetch& fetch = **it;
    fetch.request = nullptr;
    if (fetch.failures < d->pacing.retries) {
        ++fetch.failures;
        const int delayMs = fetch.backoff.takeDelayMs();
        logWarning("GiftInfoHelper::fetchFailed id = %d: %s, status = %d; asked again in %d ms", fetch.task.id,
                   qUtf8Printable(why), httpStatus, delayMs);
        fetch.state = GiftFetch::State::Waiting;
        QTimer::singleShot(delayMs, this, [this, fetchSerial] { retryDue(fetchSerial); });
        return;
    }
    logWarning("GiftInfoHelper::fetchFailed id = %d: %s, status = %d; skipped after %d retries until the next start",
               fetch.task.id, qUtf8Printable(why), httpStatus, fetch.failures);
    d->setIncomplete = true;
    d->queue.erase(it);
}

void GiftInfoHelper::retryDue(quint64 fetchSerial)
{
    GiftInfoHelperPrivate* d = m_d.get();
    const auto it = d->find(fetchSerial);
    if (it == d->queue.end() || (*it)->state != GiftFetch::State::Waiting)
        return;
    (*it)->state = GiftFetch::State::Ready;
    downloadNext();
}

void GiftInfoHelper::queueEmptied()
{
    GiftInfoHelperPrivate* d = m_d.get();
    // Only a fetch that leaves the set complete records it; a set found
    // whole in the cache is already recorded.
    if (d->fetchedSome && !d->setIncomplete)
        pubfunc::setUserInfoString(kVersionSection, kVersionKey, d->verFlag.toStdWString());
    d->fetchedSome = false;
    d->setIncomplete = false;
}

void GiftInfoHelper::loadImage(const GiftImageTask& task)
{
    QString whyNot;
    QImage image;
    const QByteArray bytes = readCacheFile(giftCacheFilePath(task.id, task.url), whyNot);
    if (!bytes.isEmpty())
        image = decodeAtShownSize(bytes, whyNot);
    if (image.isNull())
        logWarning("GiftInfoHelper::loadImage id = %d: no picture shown (%s)", task.id, qUtf8Printable(whyNot));
    // Also a null picture: the chat then shows the built-in one, or none.
    keepImage(task.id, image);
}

void GiftInfoHelper::keepImage(int id, const QImage& image)
{
    GiftInfoHelperPrivate* d = m_d.get();
    const auto held = d->images.constFind(id);
    const qint64 replaced = held == d->images.cend() ? 0 : held->sizeInBytes();
    if (held == d->images.cend() && d->images.size() >= tuning::kGiftMaxPictures) {
        logWarning("GiftInfoHelper::keepImage id = %d: %d pictures are held already", id, tuning::kGiftMaxPictures);
        return;
    }
    QImage kept = image;
    if (d->heldBytes - replaced + kept.sizeInBytes() > tuning::kGiftMaxHeldBytes) {
        logWarning("GiftInfoHelper::keepImage id = %d: the held pictures would pass %lld bytes", id,
                   static_cast<long long>(tuning::kGiftMaxHeldBytes));
        kept = QImage();
    }
    d->heldBytes += kept.sizeInBytes() - replaced;
    d->images.insert(id, kept);
}

bool GiftInfoHelper::saveToCache(const GiftImageTask& task, const QByteArray& data) const
{
    const QString path = giftCacheFilePath(task.id, task.url);
    if (path.isEmpty())
        return false;
    const kxplat::AtomicWriteStatus status =
        kxplat::writeFileAtomically(QFile::encodeName(path).toStdString(), data.constData(), size_t(data.size()));
    if (!kxplat::isWritten(status)) {
        logWarning("GiftInfoHelper::saveToCache id = %d: %s (%s)", task.id, kxplat::atomicWriteStatusText(status),
                   std::strerror(errno));
        return false;
    }
    if (status == kxplat::AtomicWriteStatus::ReplacedLink)
        logWarning("GiftInfoHelper::saveToCache id = %d: %s", task.id, kxplat::atomicWriteStatusText(status));
    return true;
}
