#pragma once
// The pictures of the platform's gifts, for the chat's gift lines. After
// login the gift version flag arrives; the helper then asks for the gift
// list and makes sure that each gift's picture is in the cache folder and
// in memory, fetching the missing ones, a few at a time, in list order.
//
// user.ini [GiftVersion] VerFlag holds the flag under which the cached
// pictures were last completed: a new flag deletes the cached pictures of
// the listed gifts first (once: pictures fetched under the new flag stay
// when its list comes again). The flag is written when a fetch leaves the
// set complete.
//
// Fetches run side by side (kGiftFetchesInFlight), each bounded in time and
// size, and each completion is matched to its own request. A failed address
// waits on its own growing delay while the others go on; one that keeps
// failing is skipped (its gift shows no picture), and then the flag is not
// written, so the next start tries again. A picture never tried goes before
// one being retried.
//
// Pictures are decoded at the size the chat line shows them (fitting
// kGiftPictureSize squared) and held at that size only; a picture whose
// header promises more than kGiftMaxDecodeBytes is refused undecoded. The
// held pictures are bounded in count and bytes together.
//
// Cache files are "<gift id>_<last part of the address>", so two gifts
// whose addresses end in the same name keep their own pictures; a last part
// that could not be a plain file name names no file and its gift gets no
// picture. A cache file is written beside its name and renamed over it, so a
// link planted at the name is replaced, never written through. GUI thread
// only.

#include "chattuning.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <memory>

class DataCenter;
class GiftInfoHelperPrivate;
class HttpRequestDelegate;
class ServerCommu;
class ServerEvent;

struct GiftImageTask {
    int id = 0;
    QString url;  // the gift's logo address
};

// How pictures are fetched: how a failed one is asked again (the first
// wait, the longest wait, how many times before it is skipped) and how long
// one fetch may take.
struct GiftFetchPacing {
    int firstDelayMs = chat::tuning::kGiftRetryFirstMs;
    int maxDelayMs = chat::tuning::kGiftRetryMaxMs;
    int retries = chat::tuning::kGiftRetries;
    int requestTimeoutMs = chat::tuning::kGiftFetchTimeoutMs;
};

class GiftInfoHelper : public QObject {
    Q_OBJECT
public:
    GiftInfoHelper(DataCenter* dataCenter, ServerCommu* serverCommu, ServerEvent* serverEvent,
                   QObject* parent = nullptr, GiftFetchPacing pacing = GiftFetchPacing());
    ~GiftInfoHelper() override;

    // Wires the version-flag and gift-list replies.
    void init();

    // The loaded picture of a gift, at the size a chat line shows it; null
    // when none is loaded.
    QImage giftImage(int id) const;
    // Pictures still to load or fetch.
    int pendingTaskCount() const;
    // Fetches on the network now.
    int fetchesInFlight() const;
    // The pictures held, and their decoded bytes together.
    int heldPictureCount() const;
    qint64 heldPictureBytes() const;

    // "<cache folder>/<id>_<name>", name being the part of the address after
    // its last "/"; empty when that part cannot be a plain file name.
    static QString giftCacheFilePath(int id, const QString& url);

public slots:
    void on_sigGiftVersionFlagResp(QString verFlag);
    void on_sigGiftListResp();
    void on_download_done(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);

private:
    void clearCacheIfVersionChanged();
    void downloadNext();
    void loadCachedPictures();
    void startFetches();
    void fetchFailed(quint64 fetchSerial, const QString& why, int httpStatus);
    void retryDue(quint64 fetchSerial);
    void queueEmptied();
    void loadImage(const GiftImageTask& task);
    void keepImage(int id, const QImage& image);
    bool saveToCache(const GiftImageTask& task, const QByteArray& data) const;

    std::unique_ptr<GiftInfoHelperPrivate> m_d;
};
