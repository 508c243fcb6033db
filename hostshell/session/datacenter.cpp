#include "datacenter.h"

#include "logger.h"

#include <QMap>

class DataCenterPrivate {
public:
    UserInfo user;
    int liveState = DataCenter::kLiveIdle;
    LiveInfo liveInfo;
    int danMuLoginState = DataCenter::kDanMuNotLoggedIn;
    LoginCache loginCache;
    QList<GameInfo> games;
    QList<BanInfo> bans;
    QList<GiftInfo> gifts;
    QStringList keyWords;
    bool keyWordSwitchOn = false;
    VolumeInfo microphoneVolume;
    VolumeInfo voiceVolume;
    QMap<int, bool> windowShown;
    QRect regionBoxRect;
};

DataCenter::DataCenter(QObject* parent) : QObject(parent), m_d(std::make_unique<DataCenterPrivate>()) {}

DataCenter::~DataCenter() = default;

UserInfo DataCenter::userInfo() const { return d_func()->user; }

void DataCenter::setUserInfo(const UserInfo& info)
{
    d_func()->user = info;
    Q_EMIT sigUserInfoChanged();
}

LoginCache DataCenter::loginCache() const { return d_func()->loginCache; }

void DataCenter::setLoginCache(const LoginCache& cache)
{
    Q_D(DataCenter);
    d->loginCache = cache;
    // The ticket never reaches the log.
    logInfo("DataCenter::setLoginCache bLogined = %d, permit_type = %d, error_code = %s",
            cache.loginState == LoginCache::kLoggedIn, cache.permitType, cache.errorCode.toUtf8().constData());
    Q_EMIT sigLoginCacheChanged();
}

void DataCenter::clearLoginCache()
{
    Q_D(DataCenter);
    logInfo("DataCenter::clearLoginCache");
    LoginCache cleared;
    cleared.loginState = d->loginCache.loginState;
    d->loginCache = cleared;
}

bool DataCenter::isLogined() const { return d_func()->loginCache.loginState == LoginCache::kLoggedIn; }

bool DataCenter::isLogining() const { return d_func()->loginCache.loginState == LoginCache::kPending; }

int DataCenter::liveState() const { return d_func()->liveState; }

void DataCenter::setLiveState(int state)
{
    d_func()->liveState = state;
    logInfo("DataCenter::setLiveState s = %d", state);
    Q_EMIT sigLiveStateChanged();
}

bool DataCenter::isLiving() const { return d_func()->liveState == kLiving; }

LiveInfo DataCenter::liveInfo() const { return d_func()->liveInfo; }

void DataCenter::setLiveInfo(const LiveInfo& info)
{
    d_func()->liveInfo = info;
    logInfo("DataCenter::setLiveInfo title = %s, gameId = %u", info.title.toUtf8().constData(), info.gameId);
}

int DataCenter::danMuLoginState() const { return d_func()->danMuLoginState; }

void DataCenter::setDanMuLoginState(int state)
{
    d_func()->danMuLoginState = state;
    logInfo("DataCenter::setDanMuLoginState s = %d", state);
}

bool DataCenter::isDanMuLogined() const { return d_func()->danMuLoginState == kDanMuLoggedIn; }

bool DataCenter::isKeyWordSwitchOn() const { return d_func()->keyWordSwitchOn; }

void DataCenter::setKeyWordSwitchOn(bool on)
{
    d_func()->keyWordSwitchOn = on;
    logInfo("DataCenter::setKeyWordSwitchOn bOn = %d", on);
}

QStringList DataCenter::keyWordList() const { return d_func()->keyWords; }

void DataCenter::setKeyWordList(const QStringList& keyWords)
{
    d_func()->keyWords = keyWords;
    Q_EMIT sigKeyWordChanged();
}

VolumeInfo DataCenter::microphoneVolumeInfo() const { return d_func()->microphoneVolume; }

void DataCenter::setMicrophoneVolumeInfo(const VolumeInfo& info)
{
    Q_D(DataCenter);
    if (d->microphoneVolume == info)
        return;
    d->microphoneVolume = info;
    Q_EMIT sigMicrophoneVolumeInfoChanged();
}

VolumeInfo DataCenter::voiceVolumeInfo() const { return d_func()->voiceVolume; }

void DataCenter::setVoiceVolumeInfo(const VolumeInfo& info)
{
    Q_D(DataCenter);
    if (d->voiceVolume == info)
        return;
    d->voiceVolume = info;
    Q_EMIT sigVoiceVolumeInfoChanged();
}

bool DataCenter::windowShowStatus(Data::WindowType type) const { return d_func()->windowShown.value(type, false); }

void DataCenter::setWindowShowStatus(Data::WindowType type, bool shown)
{
    Q_D(DataCenter);
    const auto entry = d->windowShown.constFind(type);
    if (entry != d->windowShown.constEnd() && entry.value() == shown)
        return;
    d->windowShown.insert(type, shown);
    Q_EMIT sigWindowShowStatus(type);
}

QRect DataCenter::regionBoxRect() const { return d_func()->regionBoxRect; }

void DataCenter::setRegionBoxRect(const QRect& rect)
{
    d_func()->regionBoxRect = rect;
    Q_EMIT sigRegionBoxRectChange();
}

QList<GameInfo> DataCenter::gameList() const { return d_func()->games; }

void DataCenter::resetGameList()
{
    Q_D(DataCenter);
    d->games.clear();
    d->games.append(GameInfo{0, tr("others")});
}

void DataCenter::appendGameInfo(const GameInfo& info) { d_func()->games.append(info); }

QList<BanInfo> DataCenter::banList() const { return d_func()->bans; }

void DataCenter::clearBanList() { d_func()->bans.clear(); }

void DataCenter::appendBanInfo(const BanInfo& info) { d_func()->bans.append(info); }

QList<GiftInfo> DataCenter::giftList() const { return d_func()->gifts; }

void DataCenter::clearGiftList() { d_func()->gifts.clear(); }

void DataCenter::appendGiftInfo(const GiftInfo& info) { d_func()->gifts.append(info); }
