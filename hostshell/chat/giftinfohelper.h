#pragma once
// The pictures of the platform's gifts, for the chat's gift lines. After
// login the gift version flag arrives; the helper then asks for the gift
// list and makes sure that each gift's picture is in the cache folder and
// in memory, fetching the missing ones one at a time, in list order.
//
// user.ini [GiftVersion] VerFlag holds the flag under which the cached
// pictures were last completed: a new flag deletes the cached pictures of
// the listed gifts first (once: pictures fetched under the new flag stay
// when its list comes again). The flag is written only when the last
// picture of a complete set has arrived.
//
// One fetch is in flight at a time and each completion is matched to its
// own request. A fetch that fails is asked again after a growing wait; one
// that keeps failing is skipped (its gift shows no picture), and then the
// flag is not written, so the next start tries again. Cache files are
// "<gift id>_<last part of the address>", so two gifts whose addresses end
// in the same name keep their own pictures; a last part that could not be a
// plain file name names no file and its gift gets no picture. GUI thread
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

// How a failed fetch is asked again: the first wait, the longest wait, and
// how many times before the picture is skipped.
struct GiftRetryPacing {
    int firstDelayMs = chat::tuning::kGiftRetryFirstMs;
    int maxDelayMs = chat::tuning::kGiftRetryMaxMs;
    int retries = chat::tuning::kGiftRetries;
};

class GiftInfoHelper : public QObject {
    Q_OBJECT
public:
    GiftInfoHelper(DataCenter* dataCenter, ServerCommu* serverCommu, ServerEvent* serverEvent,
                   QObject* parent = nullptr, GiftRetryPacing pacing = GiftRetryPacing());
    ~GiftInfoHelper() override;

    // Wires the version-flag and gift-list replies.
    void init();

    // The loaded picture of a gift; null when none is loaded.
    QImage giftImage(int id) const;
    // Pictures still to load or fetch.
    int pendingTaskCount() const;

    // "<cache folder>/<id>_<name>", name being the part of the address after
    // its last "/"; empty when that part cannot be a plain file name.
    static QString giftCacheFilePath(int id, const QString& url);

public slots:
    void on_sigGiftVersionFlagResp(QString verFlag);
    void on_sigGiftListResp();
    void on_download_done(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);

private slots:
    void on_retryTimer_timeout();

private:
    void clearCacheIfVersionChanged();
    void downloadNext();
    void fetchHead();
    void headFailed();
    void takeHead();
    void queueEmptied();
    void loadImage(const GiftImageTask& task);
    bool saveToCache(const GiftImageTask& task, const QByteArray& data) const;

    std::unique_ptr<GiftInfoHelperPrivate> m_d;
};
