// The session store: its fresh state and which setter announces what.

#include "datacenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Checks a session store in two steps: the values read from a newly built one, then a table of
// setter calls made on one shared store. In the second test, lambdas connected to the store's
// signals append a text to one list, which is emptied before each row's calls and compared with
// the expected texts after them. The lambdas are connected without a receiver object, so they run
// inside the setter call and no event loop is needed. Rows depend on the rows above them, and the
// checks after the loop read what the table left behind.
TEST(DataCenterTest, AFreshStoreIsLoggedOutIdleAndAtFullVolume)
{
    DataCenter store;
    EXPECT_FALSE(store.isLogined());
    EXPECT_FALSE(store.isLogining());
    EXPECT_FALSE(store.isLiving());
    EXPECT_FALSE(store.isDanMuLogined());
    EXPECT_FALSE(store.isKeyWordSwitchOn());
    // Walks the numeric range between the two enumerators, so a window type numbered outside it
    // would not be checked here.
    for (int type = Data::VideoSettingsWindow; type <= Data::NetTestWindow; ++type)
        EXPECT_FALSE(store.windowShowStatus(static_cast<Data::WindowType>(type)));
    EXPECT_EQ(store.microphoneVolumeInfo(), (VolumeInfo{true, 100}));
    EXPECT_EQ(store.voiceVolumeInfo(), (VolumeInfo{true, 100}));
    EXPECT_TRUE(store.userInfo().isMale);
    EXPECT_EQ(store.userInfo().uid, 0u);
    EXPECT_TRUE(store.regionBoxRect().isNull());
    EXPECT_TRUE(store.gameList().isEmpty());

    // An entry goes in first so that the reset has something to remove: afterwards chess with id 5
    // is gone and one entry, id 0 "others", stands in the list.
    store.appendGameInfo(GameInfo{5, QStringLiteral("chess")});
    store.resetGameList();
    // ASSERT stops the test here on a wrong size, because the next lines index the first element.
    ASSERT_EQ(store.gameList().size(), 1);
    EXPECT_EQ(store.gameList()[0].gameId, 0u);
    EXPECT_EQ(store.gameList()[0].gameName, QStringLiteral("others"));
}

TEST(DataCenterTest, SettersAnnounceAsTheirRulesSay)
{
    DataCenter store;
    std::vector<QString> heard;
    QObject::connect(&store, &DataCenter::sigUserInfoChanged, [&] { heard.push_back("user"); });
    QObject::connect(&store, &DataCenter::sigLiveStateChanged,
                     [&] { heard.push_back(QStringLiteral("live %1").arg(store.liveState())); });
    QObject::connect(&store, &DataCenter::sigMicrophoneVolumeInfoChanged, [&] { heard.push_back("mic"); });
    QObject::connect(&store, &DataCenter::sigVoiceVolumeInfoChanged, [&] { heard.push_back("voice"); });
    QObject::connect(&store, &DataCenter::sigRegionBoxRectChange, [&] { heard.push_back("region"); });
    // The type comes with the signal, but the flag is read back from the store, so "window 2 1"
    // also proves that the flag was stored before the signal went out.
    QObject::connect(&store, &DataCenter::sigWindowShowStatus, [&](Data::WindowType type) {
        heard.push_back(QStringLiteral("window %1 %2").arg(type).arg(int(store.windowShowStatus(type))));
    });
    QObject::connect(&store, &DataCenter::sigKeyWordChanged, [&] { heard.push_back("keywords"); });
    QObject::connect(&store, &DataCenter::sigLoginCacheChanged,
                     [&] { heard.push_back(QStringLiteral("login %1").arg(store.loginCache().loginState)); });

    // The expected list is compared whole: an empty one demands silence, and a surplus signal
    // fails a row just as a missing one does.
    struct Case {
        const char* what;
        std::function<void()> set;
        std::vector<QString> expected;  // receivers read the new value
    };
    // The ticket and the captcha id are filled so that the checks after the table can tell that
    // clearing emptied them.
    LoginCache loggedIn;
    loggedIn.loginState = LoginCache::kLoggedIn;
    loggedIn.serviceTicket = QStringLiteral("ST-1");
    loggedIn.captchaId = QStringLiteral("C-1");
    // Keep the order of the rows. The volume setters are silent on equal values, so {true, 100}
    // matches the fresh store, {false, 100} then changes the flag alone and {false, 40} the volume
    // alone. The first window row is announced although a fresh store already reads false for that
    // type; only its repetition is silent.
    const std::vector<Case> cases = {
        {"user", [&] { store.setUserInfo(UserInfo()); }, {"user"}},
        {"same user again", [&] { store.setUserInfo(UserInfo()); }, {"user"}},
        {"live state", [&] { store.setLiveState(DataCenter::kLiving); }, {"live 5"}},
        {"same live state", [&] { store.setLiveState(DataCenter::kLiving); }, {"live 5"}},
        {"same mic", [&] { store.setMicrophoneVolumeInfo({true, 100}); }, {}},
        {"mic enabled only", [&] { store.setMicrophoneVolumeInfo({false, 100}); }, {"mic"}},
        {"mic volume", [&] { store.setMicrophoneVolumeInfo({false, 40}); }, {"mic"}},
        {"same voice", [&] { store.setVoiceVolumeInfo({true, 100}); }, {}},
        {"voice volume", [&] { store.setVoiceVolumeInfo({true, 0}); }, {"voice"}},
        {"new window type, hidden", [&] { store.setWindowShowStatus(Data::ChatWindow, false); }, {"window 2 0"}},
        {"same window flag", [&] { store.setWindowShowStatus(Data::ChatWindow, false); }, {}},
        {"window shown", [&] { store.setWindowShowStatus(Data::ChatWindow, true); }, {"window 2 1"}},
        {"region", [&] { store.setRegionBoxRect(QRect(1, 2, 3, 4)); }, {"region"}},
        {"same region", [&] { store.setRegionBoxRect(QRect(1, 2, 3, 4)); }, {"region"}},
        {"keywords", [&] { store.setKeyWordList({"a"}); }, {"keywords"}},
        {"same keywords", [&] { store.setKeyWordList({"a"}); }, {"keywords"}},
        {"login", [&] { store.setLoginCache(loggedIn); }, {"login 2"}},
        {"clear login", [&] { store.clearLoginCache(); }, {}},
        {"silent ones",
         [&] {
             // These setters share one row, so a signal from one of them fails it without telling
             // which.
             store.setLiveInfo(LiveInfo{3, QStringLiteral("t")});
             store.setDanMuLoginState(DataCenter::kDanMuLoggedIn);
             store.setKeyWordSwitchOn(true);
             store.resetGameList();
             store.appendGameInfo(GameInfo{1, QStringLiteral("g")});
             store.appendBanInfo(BanInfo{1, 2, QStringLiteral("v")});
             store.clearBanList();
             store.appendGiftInfo(GiftInfo{});
             store.clearGiftList();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the texts of the row before would count against this one.
        heard.clear();
        c.set();
        EXPECT_EQ(heard, c.expected);
    }
    // Clearing the login keeps its state and drops its data.
    EXPECT_TRUE(store.isLogined());
    EXPECT_TRUE(store.loginCache().serviceTicket.isEmpty());
    EXPECT_TRUE(store.loginCache().captchaId.isEmpty());
    EXPECT_EQ(store.liveInfo().gameId, 3u);
    EXPECT_TRUE(store.isDanMuLogined());
    // The value set by the last microphone row, untouched by the rows after it.
    EXPECT_EQ(store.microphoneVolumeInfo(), (VolumeInfo{false, 40}));
}

} // namespace
