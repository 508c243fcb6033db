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

UserInfo DataCenter::userInfo() const { return m_d->user; }

void DataCenter::setUserInfo(const UserInfo& info)
{
    m_d->user = info;
    Q_EMIT sigUserInfoChanged();
}

LoginCache DataCenter::loginCache() const { return m_d->loginCache; }

void DataCenter::setLoginCache(const LoginCache& cache)
{
    m_d->loginCache = cache;
    // The ticket never reaches the log.
    logInfo("DataCenter::setLoginCache bLogined = %d, permit_type = %d, error_code = %s",
            cache.loginState == LoginCache::kLoggedIn, cache.permitType, cache.errorCode.toUtf8().constData());
    Q_EMIT sigLoginCacheChanged();
}

void DataCenter::clearLoginCache()
{
    logInfo("DataCenter::clearLoginCache");
    LoginCache cleared;
    cleared.loginState = m_d->loginCache.loginState;
    m_d->loginCache = cleared;
}

bool DataCenter::isLogined() const { return m_d->loginCache.loginState == LoginCache::kLoggedIn; }

bool DataCenter::isLogining() const { return m_d->loginCache.loginState == LoginCache::kPending; }

int DataCenter::liveState() const { return m_d->liveState; }

void DataCenter::setLiveState(int state)
{
    m_d->liveState = state;
    logInfo("DataCenter::setLiveState s = %d", state);
    Q_EMIT sigLiveStateChanged();
}

bool DataCenter::isLiving() const { return m_d->liveState == kLiving; }

LiveInfo DataCenter::liveInfo() const { return m_d->liveInfo; }

void DataCenter::setLiveInfo(const LiveInfo& info)
{
    m_d->liveInfo = info;
    logInfo("DataCenter::setLiveInfo title = %s, gameId = %u", info.title.toUtf8().constData(), info.gameId);
}

int DataCenter::danMuLoginState() const { return m_d->danMuLoginState; }

void DataCenter::setDanMuLoginState(int state)
{
    m_d->danMuLoginState = state;
    logInfo("DataCenter::setDanMuLoginState s = %d", state);
}

bool DataCenter::isDanMuLogined() const { return m_d->danMuLoginState == kDanMuLoggedIn; }

bool DataCenter::isKeyWordSwitchOn() const { return m_d->keyWordSwitchOn; }

void DataCenter::setKeyWordSwitchOn(bool on)
{
    m_d->keyWordSwitchOn = on;
    logInfo("DataCenter::setKeyWordSwitchOn bOn = %d", on);
}

QStringList DataCenter::keyWordList() const { return m_d->keyWords; }

void DataCenter::setKeyWordList(const QStringList& keyWords)
{
    m_d->keyWords = keyWords;
    Q_EMIT sigKeyWordChanged();
}

VolumeInfo DataCenter::microphoneVolumeInfo() const { return m_d->microphoneVolume; }

void DataCenter::setMicrophoneVolumeInfo(const VolumeInfo& info)
{
    if (m_d->microphoneVolume == info)
        return;
    m_d->microphoneVolume = info;
    Q_EMIT sigMicrophoneVolumeInfoChanged();
}

VolumeInfo DataCenter::voiceVolumeInfo() const { return m_d->voiceVolume; }

void DataCenter::setVoiceVolumeInfo(const VolumeInfo& info)
{
    if (m_d->voiceVolume == info)
        return;
    m_d->voiceVolume = info;
    Q_EMIT sigVoiceVolumeInfoChanged();
}

bool DataCenter::windowShowStatus(Data::WindowType type) const { return m_d->windowShown.value(type, false); }

void DataCenter::setWindowShowStatus(Data::WindowType type, bool shown)
{
    const auto entry = m_d->windowShown.constFind(type);
    if (entry != m_d->windowShown.constEnd() && entry.value() == shown)
        return;
    m_d->windowShown.insert(type, shown);
    Q_EMIT sigWindowShowStatus(type);
}

QRect DataCenter::regionBoxRect() const { return m_d->regionBoxRect; }

void DataCenter::setRegionBoxRect(const QRect& rect)
{
    m_d->regionBoxRect = rect;
    Q_EMIT sigRegionBoxRectChange();
}

QList<GameInfo> DataCenter::gameList() const { return m_d->games; }

void DataCenter::resetGameList()
{
    m_d->games.clear();
    m_d->games.append(GameInfo{0, tr("others")});
}

void DataCenter::appendGameInfo(const GameInfo& info) { m_d->games.append(info); }

QList<BanInfo> DataCenter::banList() const { return m_d->bans; }

void DataCenter::clearBanList() { m_d->bans.clear(); }

void DataCenter::appendBanInfo(const BanInfo& info) { m_d->bans.append(info); }

QList<GiftInfo> DataCenter::giftList() const { return m_d->gifts; }

void DataCenter::clearGiftList() { m_d->gifts.clear(); }

void DataCenter::appendGiftInfo(const GiftInfo& info) { m_d->gifts.append(info); }
