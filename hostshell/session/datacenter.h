#pragma once
// The one store of what the application knows while it runs: the account and
// its login, the anchor's profile and room, the live and chat login states,
// the server's lists, the keyword filter, the volumes, which companion
// windows are shown and the desktop capture region.
//
// A plain holder on the GUI thread, without locks: getters return copies,
// setters store the whole value before they emit, so a receiver that reads
// the store (or sets another value) from inside a signal sees the new value.
// Which setter announces itself:
//   always                 setUserInfo, setLoginCache, setLiveState,
//                          setRegionBoxRect, setKeyWordList
//   only on a change       setMicrophoneVolumeInfo, setVoiceVolumeInfo,
//                          setWindowShowStatus (also for a new type)
//   never                  clearLoginCache, setLiveInfo, setDanMuLoginState,
//                          setKeyWordSwitchOn, the list operations

#include "baninfo.h"
#include "gameinfo.h"
#include "giftinfo.h"
#include "liveinfo.h"
#include "logincache.h"
#include "userinfo.h"
#include "volumeinfo.h"
#include "windowtype.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QStringList>

#include <memory>

class DataCenterPrivate;

class DataCenter : public QObject {
    Q_OBJECT
public:
    // Values of liveState.
    static constexpr int kLiveIdle = 0;
    static constexpr int kLiveSetupOpen = 1;
    static constexpr int kLiveCaptureRunning = 2;
    static constexpr int kLiveStartAsked = 3;
    static constexpr int kLiveStartSent = 4;
    static constexpr int kLiving = 5;
    // Values of danMuLoginState.
    static constexpr int kDanMuNotLoggedIn = 0;
    static constexpr int kDanMuLoginSent = 1;
    static constexpr int kDanMuLoggedIn = 2;

    explicit DataCenter(QObject* parent = nullptr);
    ~DataCenter() override;

    UserInfo userInfo() const;
    void setUserInfo(const UserInfo& info);

    LoginCache loginCache() const;
    void setLoginCache(const LoginCache& cache);
    // Drops the login's data (ticket, captcha, error) and keeps its state.
    void clearLoginCache();
    bool isLogined() const;
    bool isLogining() const;

    int liveState() const;
    void setLiveState(int state);
    bool isLiving() const;
    LiveInfo liveInfo() const;
    void setLiveInfo(const LiveInfo& info);

    int danMuLoginState() const;
    void setDanMuLoginState(int state);
    bool isDanMuLogined() const;

    bool isKeyWordSwitchOn() const;
    void setKeyWordSwitchOn(bool on);
    QStringList keyWordList() const;
    void setKeyWordList(const QStringList& keyWords);

    VolumeInfo microphoneVolumeInfo() const;
    void setMicrophoneVolumeInfo(const VolumeInfo& info);
    VolumeInfo voiceVolumeInfo() const;
    void setVoiceVolumeInfo(const VolumeInfo& info);

    // False for a type never set.
    bool windowShowStatus(Data::WindowType type) const;
    void setWindowShowStatus(Data::WindowType type, bool shown);

    QRect regionBoxRect() const;
    void setRegionBoxRect(const QRect& rect);

    // After resetGameList() the list starts with {0, "others"}.
    QList<GameInfo> gameList() const;
    void resetGameList();
    void appendGameInfo(const GameInfo& info);

    QList<BanInfo> banList() const;
    void clearBanList();
    void appendBanInfo(const BanInfo& info);

    QList<GiftInfo> giftList() const;
    void clearGiftList();
    void appendGiftInfo(const GiftInfo& info);

signals:
    void sigUserInfoChanged();
    void sigLiveStateChanged();
    void sigMicrophoneVolumeInfoChanged();
    void sigVoiceVolumeInfoChanged();
    void sigRegionBoxRectChange();
    void sigWindowShowStatus(Data::WindowType nType);
    void sigKeyWordChanged();
    void sigLoginCacheChanged();

private:
    std::unique_ptr<DataCenterPrivate> m_d;
};
