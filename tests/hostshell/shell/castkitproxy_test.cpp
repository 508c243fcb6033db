// The bridge to the broadcast facade: without the facade library the
// application runs and every forwarding call does nothing; with it, word
// checks go back to the facade and the facade is released once.
#include "shellfixture.h"

#include "castkitproxy.h"
#include "livelogic.h"
#include "sdk.h"

#include "datacenter.h"

#include "fakeengines.h"
#include "fakescenemix.h"

#include "paths.h"
#include "qtwait.h"
#include "tempdir.h"
#include "testpaths.h"

#include <QRect>

#include <filesystem>

using shelltest::kScenarioDidNotQuit;
using shelltest::kWaitMs;
using shelltest::ShellFixture;
using testsupport::waitFor;

namespace {

// Uses ShellFixture as it is. Its options name the folder of the facade library, and its journal
// records the calls that reach the fake engines.
class CastkitProxyTest : public ShellFixture {};

} // namespace

TEST_F(CastkitProxyTest, WithoutTheFacadeTheApplicationRunsAndForwardsNothing)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> install;
    };
    // The rows fail at successive steps of loading: there is no file, the file cannot be loaded as
    // a library, and the library loads but lacks the function that makes the facade.
    const Case cases[] = {
        {"no library", [](const std::string&) {}},
        {"not a library", [](const std::string& file) { testsupport::writeFile(file, "not an ELF file"); }},
        {"a library without createCastkit",
         [](const std::string& file) {
             std::filesystem::copy_file(testsupport::testBinDir() + "/libcastkit_fakeplugin.so", file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so the file one row installs is not there for the next. It
        // must outlive the run, which loads from it.
        testsupport::TempDir folder;
        c.install(folder.file(kxplat::libraryFileName("castkit")));
        options.castkitFolder = QString::fromStdString(folder.path());
        FakeJournal::instance().clear();
        const size_t logStart = shelltest::applicationLog().size();
        EXPECT_EQ(run([&](Sdk& sdk) {
                      logIn(sdk);
                      CastkitProxy* proxy = sdk.castkitProxy();
                      EXPECT_FALSE(proxy->hasFacade());
                      sdk.liveLogic()->prepareLive();
                      // The live setup opens all the same: this state is kept in the session store
                      // and does not depend on a facade.
                      EXPECT_EQ(sdk.dataCenter()->liveState(), DataCenter::kLiveSetupOpen);
                      KxVelvane::LiveSettings settings;
                      // A marker value set by the test. getConfig is given this same object below,
                      // so finding 17 afterwards shows that it wrote nothing into it.
                      settings.videoFps = 17;
                      // The braces set the count to zero, which the check at the end relies on to
                      // show that getAudioDevices left the list alone.
                      KxVelvane::AudioDeviceList devices{};
                      proxy->stopLive();
                      proxy->requestStartLiveResp(0, "2000000", "rtmp://127.0.0.1/live", "k1");
                      proxy->setOnlineNum(3);
                      proxy->setLiveInfoResult(0);
                      proxy->getAudioDevices(devices, 0, true, false);
                      proxy->setMicVolume(50);
                      proxy->setDesktopVolume(50);
                      proxy->setConfig(settings);
                      proxy->getConfig(settings);
                      proxy->showPreview(nullptr);
                      proxy->addCameraLayer();
                      proxy->addTextLayer();
                      proxy->addPictureLayer();
                      proxy->startUploadSpeedTest(L"http://127.0.0.1:1/");
                      proxy->stopUploadSpeedTest();
                      // These two are answers to requests the facade would have made. They are
                      // called directly, as nothing asks for them here.
                      proxy->on_sigQueryStreamInfoResp(true, "rtmp://127.0.0.1/live", "k2");
                      proxy->on_sigVerifyKeyWordResp(true, "t-1");
                      // Changing a shown flag reaches the engines through the store and the proxy
                      // rather than by a direct call, so this path is tried without a facade too.
                      sdk.dataCenter()->setWindowShowStatus(Data::GiftWindow, true);
                      EXPECT_EQ(settings.videoFps, 17);
                      EXPECT_EQ(devices.count, 0u);
                  }),
                  kScenarioDidNotQuit);
        // The four prefixes cover the fake engines' entries, so an empty result means that none of
        // the calls above got through.
        EXPECT_EQ(journalOf({"soundgrab.", "screengrab.", "scenemix.", "pushlink."}), std::vector<std::string>{});
        const std::string loaded = "CastkitProxy::init path = " + folder.file(kxplat::libraryFileName("castkit"));
        const size_t at = shelltest::applicationLog().find(loaded, logStart);
        // Must hold before the next search, which starts at this position so that the "castkit =
        // 0" it finds comes after this row's own path.
        ASSERT_NE(at, std::string::npos);
        EXPECT_NE(shelltest::applicationLog().find(", castkit = 0", at), std::string::npos);
    }
}

TEST_F(CastkitProxyTest, WordChecksOfTheSceneAreAnsweredThroughTheFacade)
{
    EXPECT_EQ(run([&](Sdk& sdk) {
                  logIn(sdk);
                  // The fake scene exists only once the facade has made its engines, so a null
                  // pointer here means that the facade was not loaded.
                  FakeScenemix* scene = FakeEngines::instance().scenemix;
                  ASSERT_NE(scene, nullptr);
                  // Both checks are under way at once, so each result must come back with the id
                  // it was asked for: 0, refused, for scene-7 and 1, accepted, for scene-8.
                  scene->sigCheckFilterWord.emit("scene-7", L"a badword text");
                  scene->sigCheckFilterWord.emit("scene-8", L"a fine text");
                  ASSERT_TRUE(waitForJournal("scenemix.onFilterWordResult scene-7 0"));
                  ASSERT_TRUE(waitForJournal("scenemix.onFilterWordResult scene-8 1"));
                  QStringList checked;
                  for (const QJsonValue& keyword : fieldOf(QStringLiteral("KeywordPcApiController/verifyKeyword"), "keyword"))
                      checked.append(keyword.toString());
                  // Sorted because the order in which the two requests arrive is not part of what
                  // is tested.
                  checked.sort();
                  EXPECT_EQ(checked, (QStringList{"a badword text", "a fine text"}));
                  // A reply without a task id has no one to go to.
                  sdk.castkitProxy()->on_sigVerifyKeyWordResp(true, QString());
                  // The journal still holds the two results from above, so a third entry would
                  // mean that the reply without an id was passed on.
                  EXPECT_EQ(journalOf({"scenemix.onFilterWordResult"}).size(), 2u);
              }),
              kScenarioDidNotQuit);
}

TEST_F(CastkitProxyTest, TheFacadeIsReleasedOnce)
{
    EXPECT_EQ(run([&](Sdk& sdk) {
                  CastkitProxy* proxy = sdk.castkitProxy();
                  ASSERT_TRUE(proxy->hasFacade());
                  proxy->release();
                  // The second call finds no facade left and must do nothing, as the count of one
                  // below shows. The application's stop after the scenario relies on the same.
                  proxy->release();
                  EXPECT_FALSE(proxy->hasFacade());
                  EXPECT_EQ(journalCount("soundgrab.release"), 1);
                  // Nothing reaches the released facade.
                  proxy->addTextLayer();
                  // Calling init again after a release must not load the library a second time;
                  // the proxy stays without a facade for the rest of the run.
                  proxy->init();
                  EXPECT_FALSE(proxy->hasFacade());
                  // With a facade, this change would be recorded as screengrab.setGiftWindowShown.
                  // Its absence shows that the store's signals no longer lead to the released
                  // object.
                  sdk.dataCenter()->setWindowShowStatus(Data::GiftWindow, true);
                  EXPECT_EQ(journalOf({"scenemix.addTextLayer", "screengrab.setGiftWindowShown"}),
                            std::vector<std::string>{});
              }),
              kScenarioDidNotQuit);
    // The application's own stop releases nothing more.
    EXPECT_EQ(journalCount("soundgrab.release"), 1);
}
