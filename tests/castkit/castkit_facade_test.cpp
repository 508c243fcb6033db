// The facade as the application meets it: libcastkit.so in an install
// folder of its own, loaded at run time, with fake engines installed beside
// it under the real engines' names (or some of them missing). The fakes note
// every call in one journal, so the order in which the facade drives the
// engines can be read back.

#include "fakeavcpress.h"
#include "fakeengines.h"
#include "fakejournal.h"
#include "fakelensgrab.h"
#include "fakepushlink.h"
#include "fakescenemix.h"
#include "fakescreengrab.h"
#include "fakesoundgrab.h"
#include "scriptedretrytimer.h"

#include "encodedmedia.h"
#include "icastkit.h"
#include "installcopy.h"
#include "nginxrtmp.h"
#include "paths.h"
#include "qtwait.h"
#include "tempdir.h"
#include "testpaths.h"
#include "unicode.h"

#include <QRect>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Base names that libraryFileName turns into the platform's file names. installEngines copies one
// fake plugin under each of them, and the `missing` lists of createFacade are matched against
// these strings as text, so a name spelt differently there leaves the engine installed.
const char* const kEngineLibraries[] = {"soundgrab", "screengrab", "avcpress", "pushlink", "lensgrab", "scenemix"};
const std::string kPushUrl = "rtmp://push.example:1935/live";
// An unusual text on purpose of the log checks: castkitLog() is searched for it, and a word that
// could turn up in the log for another reason would make "not found" impossible to expect.
const std::string kPushCode = "s3cretPushC0de";

// The fakes' calls and the application's signals share this one sequence, so a test can tell
// whether an engine was called before or after the application heard.
FakeJournal& journal()
{
    return FakeJournal::instance();
}

// Holds the pointers to the engines that exist now and the knobs that make them fail or hang. A
// pointer is null after its engine was released or when its library is not installed, so tests
// take it after createFacade() and drop it with the facade.
FakeEngines& fakes()
{
    return FakeEngines::instance();
}

std::string dataFolder()
{
    // getenv returns null for an unset variable, and building a std::string from null is
    // undefined, hence the fallback to an empty text; the path then starts at /kx/zolive.
    const char* data = std::getenv("XDG_DATA_HOME");
    return std::string(data ? data : "") + "/kx/zolive";
}

// Reads the whole log file anew at each call. The fixture does not remove it between tests, so
// lines of earlier tests may still be in it: a test that waits for a line compares counts or
// searches from an offset taken beforehand.
std::string castkitLog()
{
    return testsupport::readFile(dataFolder() + "/log/" + kxplat::executableBaseName() + "-castkit.log");
}

// The entries of `all` that are in `wanted`, in their order in `all`.
std::vector<std::string> only(const std::vector<std::string>& all, const std::vector<std::string>& wanted)
{
    std::vector<std::string> kept;
    for (const std::string& entry : all) {
        // Whole entries are compared, and repeats are kept: from {a, b, a} with wanted {a} the
        // result is {a, a}. A call made twice therefore fails a comparison with a list that names
        // it once. The order inside `wanted` has no effect.
        if (std::find(wanted.begin(), wanted.end(), entry) != wanted.end())
            kept.push_back(entry);
    }
    return kept;
}

// The engine calls in the journal since `from` (the application's signals left out).
std::vector<std::string> engineCallsSince(size_t from)
{
    // A copy, so indexes stay valid while engine threads go on adding entries. A `from` equal to
    // the size gives an empty result.
    std::vector<std::string> all = journal().entries();
    std::vector<std::string> calls;
    for (size_t i = from; i < all.size(); ++i) {
        // "app." is the prefix that Application::note puts before a signal; compare() copes with
        // entries shorter than four characters.
        if (all[i].compare(0, 4, "app.") != 0)
            calls.push_back(all[i]);
    }
    return calls;
}

// The reconnection timers of the latest facade's publisher helper, which
// owns them: the test fires them instead of waiting out their delays.
struct ReconnectionTimers {
    // Given to the library once by SetUpTestSuite and called there for the timers a publisher
    // helper needs. The role tells which of the three pointers below the new timer is kept under;
    // a later facade's timers replace those of the one before.
    static std::unique_ptr<RetryTimer> make(QObject*, RetryTimerRole role)
    {
        // Ownership goes to the caller with the returned pointer. What stays here is a plain
        // pointer that dangles once the helper is gone, which is why TearDown calls forget() after
        // release().
        auto timer = std::make_unique<ScriptedTimer>();
        switch (role) {
        case RetryTimerRole::RetryDelay: retryDelay = timer.get(); break;
        case RetryTimerRole::AddressWait: addressWait = timer.get(); break;
        case RetryTimerRole::LinkHeld: linkHeld = timer.get(); break;
        }
        return timer;
    }
    // With null pointers a test that loses its link without a publisher helper stops at the
    // assertion in loseTheLink instead of touching a timer of an earlier facade.
    static void forget() { retryDelay = addressWait = linkHeld = nullptr; }

    static inline ScriptedTimer* retryDelay = nullptr;
    static inline ScriptedTimer* addressWait = nullptr;
    static inline ScriptedTimer* linkHeld = nullptr;
};

// The publisher helper's line for each connect result it has handled.
size_t connectsHandled()
{
    // Counts over the whole log, earlier tests included, so the number means something only as a
    // difference: if three such lines are there already, connectThrough waits for the fourth. The
    // search goes on behind each match, so a line is counted once.
    const std::string log = castkitLog();
    const std::string line = "PushlinkHelper::connectSvr url = ";
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + line.size()))
        ++count;
    return count;
}

// The connect that `call` starts runs on the helper's own thread: once this
// returns, its result has come back and been handled.
void connectThrough(const std::function<void()>& call)
{
    // Taken before the call: were it read afterwards, a result handled quickly would already be in
    // it and the wait below would run into its limit.
    const size_t before = connectsHandled();
    call();
    // A failed ASSERT leaves just this function. Callers wrap it in ASSERT_NO_FATAL_FAILURE so
    // that their test ends as well instead of going on with a connect that has not finished.
    ASSERT_TRUE(testsupport::waitFor([&] { return connectsHandled() > before; }, 5000));
}

// The application's side: every facade signal goes into the journal.
class Application : public sigslot::has_slots {
public:
    // Cuts the connections while this part of the object still exists; by the time the base
    // class's destructor runs, the slots' own class is already gone.
    ~Application() override { disconnect_all(); }

    // One Application may watch several facades in turn. It must be connected once per facade,
    // since a second connection would put every signal into the journal twice.
    void watch(KxVelvane::ICastkit& castkit)
    {
        castkit.sigRequestSetLiveInfo.connect(this, &Application::onRequestSetLiveInfo);
        castkit.sigRequestStartLive.connect(this, &Application::onRequestStartLive);
        castkit.sigRequestStopLive.connect(this, &Application::onRequestStopLive);
        castkit.sigRequestNewPublishCode.connect(this, &Application::onRequestNewPublishCode);
        castkit.sigRegionRectChanged.connect(this, &Application::onRegionRectChanged);
        castkit.sigSettingWindowToggled.connect(this, &Application::onSettingWindowToggled);
        castkit.sigPreviewWindowToggled.connect(this, &Application::onPreviewWindowToggled);
        castkit.sigGiftWindowToggled.connect(this, &Application::onGiftWindowToggled);
        castkit.sigChatWindowToggled.connect(this, &Application::onChatWindowToggled);
        castkit.sigCamOpenStatus.connect(this, &Application::onCamOpenStatus);
        castkit.sigCheckFilterWord.connect(this, &Application::onCheckFilterWord);
        castkit.sigPreviewSizeChanged.connect(this, &Application::onPreviewSizeChanged);
        castkit.sigSetLiveInfoCancel.connect(this, &Application::onSetLiveInfoCancel);
        castkit.sigUploadSpeedTestStatus.connect(this, &Application::onUploadSpeedTestStatus);
        castkit.sigStartDeskCapture.connect(this, &Application::onStartDeskCapture);
    }

private:
    static void note(const std::string& entry) { journal().add("app." + entry); }
    // QRect(10, 20, 640, 360) becomes "10,20 640x360", the form the expected entries are written
    // in.
    static std::string rect(QRect r)
    {
        return journalText("%d,%d %dx%d", r.x(), r.y(), r.width(), r.height());
    }
    void onRequestSetLiveInfo(const QString& title, unsigned int gameId)
    {
        // The byte array made by toUtf8() lives until the end of the whole statement, so the
        // pointer from constData() is still good while journalText reads it.
        note(journalText("sigRequestSetLiveInfo %s %u", title.toUtf8().constData(), gameId));
    }
    void onRequestStartLive() { note("sigRequestStartLive"); }
    void onRequestStopLive() { note("sigRequestStopLive"); }
    void onRequestNewPublishCode() { note("sigRequestNewPublishCode"); }
    void onRegionRectChanged(QRect r) { note("sigRegionRectChanged " + rect(r)); }
    // The bool is promoted to int on its way through the variable arguments, which is what %d
    // needs; the trailing blank separates it from the rectangle.
    void onSettingWindowToggled(bool shown, QRect box) { note(journalText("sigSettingWindowToggled %d ", shown) + rect(box)); }
    void onPreviewWindowToggled(bool shown, QRect box) { note(journalText("sigPreviewWindowToggled %d ", shown) + rect(box)); }
    void onGiftWindowToggled(bool shown, QRect box) { note(journalText("sigGiftWindowToggled %d ", shown) + rect(box)); }
    void onChatWindowToggled(bool shown, QRect box) { note(journalText("sigChatWindowToggled %d ", shown) + rect(box)); }
    void onCamOpenStatus(bool opened) { note(journalText("sigCamOpenStatus %d", opened)); }
    void onCheckFilterWord(const std::string& taskId, const std::wstring& text)
    {
        // Notes the length of the text, not the text: L"abc" for task d-1 gives "d-1 3".
        note(journalText("sigCheckFilterWord %s %zu", taskId.c_str(), text.size()));
    }
    void onPreviewSizeChanged(unsigned int w, unsigned int h) { note(journalText("sigPreviewSizeChanged %ux%u", w, h)); }
    void onSetLiveInfoCancel() { note("sigSetLiveInfoCancel"); }
    void onUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_STATUS status, unsigned int speed)
    {
        note(journalText("sigUploadSpeedTestStatus %d %u", int(status), speed));
    }
    void onStartDeskCapture() { note("sigStartDeskCapture"); }
};

// The loaded library, the install folder and the stream headers are shared by the whole suite,
// while the facade, the journal's contents and the fakes' knobs belong to one test. A test calls
// createFacade() first, drives the facade through m_castkit or the engines through their signals,
// and compares the journal; TearDown releases what is left.
class CastkitFacadeTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_install = new testsupport::InstallCopy;
        ASSERT_TRUE(s_install->addProductFile(kxplat::libraryFileName("castkit")));
        // The copy in the install folder is loaded, not the built file, because the facade takes
        // its engines from beside itself. RTLD_NOW makes an unresolved symbol fail here instead of
        // in the middle of a test; RTLD_LOCAL keeps the library's symbols out of the lookups of
        // libraries loaded later.
        s_library = ::dlopen(s_install->file(kxplat::libraryFileName("castkit")).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(s_library, nullptr) << ::dlerror();
        s_create = reinterpret_cast<CreateCastkitFunc>(::dlsym(s_library, "createCastkit"));
        ASSERT_NE(s_create, nullptr);
        // dlsym gives an untyped address, so nothing checks that this signature is that of the
        // exported function: the two have to be changed together.
        auto setMaker = reinterpret_cast<void (*)(RetryTimerMaker)>(::dlsym(s_library, "setRetryTimerMaker"));
        ASSERT_NE(setMaker, nullptr);
        // Set before the first facade exists, so that the publisher helpers of all tests get
        // scripted timers and no test waits out a real delay.
        setMaker(&ReconnectionTimers::make);

        // Real stream headers of two sizes and rates, made by ffmpeg's x264.
        s_media = new testsupport::TempDir;
        // The sizes are those that setVideo gets for ratio 0 and ratio 1. A header is stored by
        // width and height without its rate, so there is one per size: 640x360 carries 25 frames
        // per second and 1024x576 carries 30. A test at a further size that needs a real header
        // must add it here.
        for (const testsupport::MediaSpec& spec : {mediaSpec(640, 360, 25), mediaSpec(1024, 576, 30)}) {
            testsupport::EncodedMedia media;
            ASSERT_TRUE(media.make(s_media->path(), spec));
            fakes().setHeader(spec.width, spec.height, media.avcHeader);
        }
    }

    static void TearDownTestSuite()
    {
        // The library stays loaded: its Qt types are registered for the process.
        delete s_media;
        delete s_install;
    }

    static testsupport::MediaSpec mediaSpec(int width, int height, int fps)
    {
        testsupport::MediaSpec spec;
        spec.width = width;
        spec.height = height;
        spec.fps = fps;
        // Only the stream header is used, so a few frames do: 0.2 seconds are 5 frames at 25 per
        // second and 6 at 30.
        spec.seconds = 0.2;
        return spec;
    }

    // The engine libraries beside libcastkit.so, all of them or all but some.
    static void installEngines(const std::vector<std::string>& missing = {})
    {
        for (const char* engine : kEngineLibraries) {
            const std::string file = kxplat::libraryFileName(engine);
            // Removed first in either case: an engine that an earlier test installed must not be
            // found when it is missing now. Removing a file that is not there is no error. An old
            // copy that is still mapped also stays whole, because its name is taken away and its
            // contents are not written over.
            fs::remove(s_install->file(file));
            // The comparison is between a std::string and a C string, so it goes by the text and
            // not by the pointer.
            if (std::find(missing.begin(), missing.end(), engine) == missing.end()) {
                ASSERT_TRUE(s_install->addTestFile("libcastkit_fakeplugin.so", file));
            }
        }
    }

    // Settings are kept in this file from one facade to the next. Without it a facade starts from
    // the defaults that many expected entries contain, such as "avcpress.init 1280x720 25 1000"; a
    // ratio set by an earlier test would change them.
    void SetUp() override { fs::remove(dataFolder() + "/configure/config.ini"); }

    void TearDown() override
    {
        // A test that released the facade itself has set the pointer to null, which keeps it from
        // being released a second time here.
        if (m_castkit)
            m_castkit->release();
        // After the release, because the publisher helper owns the timers and may still use them
        // while it shuts down.
        ReconnectionTimers::forget();
        // The knobs outlive the facade: a pushlinkConnects left at false would make the next
        // test's live fail.
        fakes().resetKnobs();
    }

    // A fresh facade over the engines installed now.
    void createFacade(const std::vector<std::string>& missing = {})
    {
        // The engines have to be in place before s_create(), which loads them during the call. The
        // journal is cleared between the two, so the creation calls are the first entries a test
        // sees.
        installEngines(missing);
        journal().clear();
        // While a facade exists this returns the same one. To get a fresh facade within one test,
        // release the old one and set m_castkit to null first.
        m_castkit = s_create();
        ASSERT_NE(m_castkit, nullptr);
        m_application.watch(*m_castkit);
    }

    // Plays the desktop engine's report that its capture runs. The facade reacts within the emit:
    // on return the scene is initialised and the application has been told.
    void startDesktopCapture()
    {
        FakeScreengrab* desktop = fakes().screengrab;
        ASSERT_NE(desktop, nullptr);
        desktop->sigDesktopCaptureStarted.emit();
    }

    // The live starts; its connect has ended on return.
    void startLive(const std::string& code = kPushCode)
    {
        // A respCode of 0 with an empty message is the server's consent; the address and the code
        // then go on to the publisher.
        const auto start = [&] { m_castkit->requestStartLiveResp(0, "", kPushUrl, code); };
        // Without the publisher library no connect result is ever logged, and connectThrough would
        // wait its five seconds for nothing, so the call is made directly.
        if (fakes().pushlink.load())
            ASSERT_NO_FATAL_FAILURE(connectThrough(start));
        else
            start();
    }

    // A live at 640x360 whose desktop frames reach the publisher's link.
    void startLiveWithFrames()
    {
        createFacade();
        // Set before the live starts, so that the encoder is opened at 640x360, one of the two
        // sizes that have a real header.
        setVideo(0, 25, 800);
        startDesktopCapture();
        startLive();
        fakes().screengrab.load()->startFrames(640, 360, 50);
        // Five frames at the publisher show that the whole way works: desktop capture, scene,
        // encoder and a link that has the header. What a test does next then meets a running
        // stream.
        ASSERT_TRUE(testsupport::waitFor([] { return fakes().pushlink.load()->videoFrames() >= 5; }, 5000));
    }

    // The publisher loses its link: once the retry delay has passed, and
    // not before, the facade asks the application for a new address.
    static void loseTheLink()
    {
        FakePushlink* publisher = fakes().pushlink;
        // The timer of the latest facade's helper. Null means that no helper has been made, so no
        // loss could be handled.
        ScriptedTimer* retryDelay = ReconnectionTimers::retryDelay;
        ASSERT_NE(retryDelay, nullptr);
        // Earlier losses in the same test may have asked already, so the checks below are made
        // against this count.
        const int asked = journal().count("app.sigRequestNewPublishCode");
        // The publisher reports the loss from a thread of its own, so the fake does too. The join
        // ends the emit, but the helper's reaction comes later on another thread, hence the wait
        // for the timer.
        std::thread([publisher] { publisher->sigLinkBroken.emit(); }).join();
        ASSERT_TRUE(testsupport::waitFor([retryDelay] { return retryDelay->isActive(); }, 5000));
        // Must be checked before fire(): it shows that the request waits for the delay and is not
        // sent as soon as the link breaks.
        EXPECT_EQ(journal().count("app.sigRequestNewPublishCode"), asked);
        // Stands for the delay running out. The request is made inside this call, so the count can
        // be checked right after it without waiting.
        retryDelay->fire();
        ASSERT_EQ(journal().count("app.sigRequestNewPublishCode"), asked + 1);
    }

    void setVideo(int ratio, int fps, int bitrateKbps)
    {
        // Reads the present settings and changes three of them, so that the others keep their
        // values. By the sizes the engines are given, ratio 0 is 640x360, 1 is 1024x576 and 3 is
        // 1920x1080.
        KxVelvane::LiveSettings settings;
        m_castkit->getConfig(settings);
        settings.videoRatio = ratio;
        settings.videoFps = fps;
        settings.videoBitrate = bitrateKbps;
        m_castkit->setConfig(settings);
    }

    // Static because the test framework builds a new fixture object for each test, while the
    // library and the install folder must last for all of them.
    static testsupport::InstallCopy* s_install;
    static testsupport::TempDir* s_media;
    static void* s_library;
    static CreateCastkitFunc s_create;

    // Still connected when TearDown releases the facade, so it outlives the signals that the
    // release may send.
    Application m_application;
    KxVelvane::ICastkit* m_castkit = nullptr;
};

testsupport::InstallCopy* CastkitFacadeTest::s_install = nullptr;
testsupport::TempDir* CastkitFacadeTest::s_media = nullptr;
void* CastkitFacadeTest::s_library = nullptr;
CreateCastkitFunc CastkitFacadeTest::s_create = nullptr;

TEST_F(CastkitFacadeTest, OneFacadeLoadsEveryEngineUntilReleased)
{
    createFacade();
    // Asking again while the facade lives gives the same object and must not load the engines a
    // second time, which the exact list below would show.
    EXPECT_EQ(s_create(), m_castkit);
    EXPECT_EQ(journal().entries(),
              (std::vector<std::string>{"soundgrab.create", "screengrab.create", "avcpress.create", "pushlink.create",
                                        "pushlink.init", "lensgrab.create", "scenemix.create"}));

    journal().clear();
    m_castkit->release();
    m_castkit = nullptr;
    // The live stops first; then the engines go in their fixed order.
    const std::vector<std::string> calls = journal().entries();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "soundgrab.stopCapture");
    // Taken from the first release to the end of the journal, so an engine call after the last
    // release would fail the comparison too. If nothing was released the range is empty and does
    // not match either.
    const auto released = std::find(calls.begin(), calls.end(), "soundgrab.release");
    EXPECT_EQ(std::vector<std::string>(released, calls.end()),
              (std::vector<std::string>{"soundgrab.release", "screengrab.release", "avcpress.uninit",
                                        "avcpress.release", "pushlink.release", "scenemix.uninit",
                                        "scenemix.release", "lensgrab.release"}));
    EXPECT_EQ(fakes().soundgrab.load(), nullptr);
    EXPECT_EQ(fakes().scenemix.load(), nullptr);

    createFacade();
    EXPECT_EQ(journal().count("soundgrab.create"), 1) << "a new facade loads its engines again";
    EXPECT_NE(fakes().scenemix.load(), nullptr);
}

TEST_F(CastkitFacadeTest, ServerAnswerStartsTheEnginesOrStopsByError)
{
    const std::string started = "app.sigRequestStartLive";
    struct Case {
        int respCode;
        std::string errMsg;
        std::string url;
        std::string code;
        std::vector<std::string> calls;
    };
    // The engines are at their default settings. In the refused case the server's message goes to
    // the desktop engine as it came, and no publisher call appears: the connection is not tried.
    const Case cases[] = {
        {0, "", kPushUrl, kPushCode,
         // The sound is declared to the publisher before it connects.
         {"soundgrab.startCapture Default Default 70", "pushlink.setAudioConfigInfo 4 bytes",
          "screengrab.onStartLiveResult 0 ",
          "avcpress.init 1280x720 25 1000", "pushlink.connect " + kPushUrl + " " + kPushCode,
          // A new connection starts at a key frame.
          "avcpress.requestKeyFrame 0"}},
        {1, "822000001", "", "",
         {"soundgrab.stopCapture", "screengrab.onStartLiveResult 1 822000001", "avcpress.uninit"}},
    };
    for (const Case& c : cases) {
        createFacade();
        journal().clear();
        const auto answer = [&] { m_castkit->requestStartLiveResp(c.respCode, c.errMsg, c.url, c.code); };
        // Only a consent leads to a connect. Waiting for a result after a refusal would fail at
        // the time limit.
        if (c.respCode == 0)
            ASSERT_NO_FATAL_FAILURE(connectThrough(answer));
        else
            answer();
        EXPECT_EQ(engineCallsSince(0), c.calls) << "respCode " << c.respCode;
        // Released inside the loop so that the next case gets a facade without the state this one
        // left; the null pointer tells TearDown that nothing remains to be released.
        m_castkit->release();
        m_castkit = nullptr;
    }
}

TEST_F(CastkitFacadeTest, PublisherThatCannotConnectGivesTheLiveUp)
{
    createFacade();
    fakes().pushlinkConnects = false;
    // A recording asked for from the desktop toolbar ends with the live.
    fakes().screengrab.load()->sigStartLocalRecord.emit();
    // Clears after the recording was asked for, so that the list below starts with the live's own
    // calls.
    journal().clear();
    startLive();
    // The failed result was handled before startLive returned, so the give-up is already in the
    // list: recording, sound, desktop and encoder are ended in this order. No key frame is
    // requested, since there is no new connection to start with one.
    EXPECT_EQ(engineCallsSince(0),
              (std::vector<std::string>{"soundgrab.startCapture Default Default 70",
                                        "pushlink.setAudioConfigInfo 4 bytes", "screengrab.onStartLiveResult 0 ",
                                        "avcpress.init 1280x720 25 1000",
                                        "pushlink.connect " + kPushUrl + " " + kPushCode, "pushlink.stopRecord",
                                        "soundgrab.stopCapture", "screengrab.onStartLiveResult 65537 65537",
                                        "avcpress.uninit"}));
}

// The live's connect meets an ingest that never answers: the GUI thread
// goes on, and the anchor's stop runs at once, ends the connect and stops
// the engines as every stop does; the live is not given up.
TEST_F(CastkitFacadeTest, AStopWhileTheLiveConnectsEndsTheConnect)
{
    createFacade();
    fakes().pushlinkConnectHangs = true;
    // Remembers where the log ends now; the search further down begins here, so a called-off
    // connect of an earlier test cannot be taken for this one.
    const size_t logFrom = castkitLog().size();
    journal().clear();
    startDesktopCapture();
    // Called directly and not through startLive, which would wait for the result of a connect that
    // does not answer until it is stopped.
    m_castkit->requestStartLiveResp(0, "", kPushUrl, kPushCode);
    FakePushlink* publisher = fakes().pushlink;
    // Makes sure that the stop comes in the middle of the connect and not before the helper's
    // thread has begun it.
    ASSERT_TRUE(testsupport::waitFor([publisher] { return publisher->connecting(); }, 5000));
    EXPECT_EQ(journal().count("avcpress.requestKeyFrame 0"), 0) << "no connection yet";

    const size_t from = journal().entries().size();
    m_castkit->stopLive();
    // Filtered because the stop also touches the camera and the preview; here it is the order of
    // these six that counts. They are read without waiting: the stop has made them all by the time
    // it returns, although the connect's thread may still be on its way out.
    EXPECT_EQ(only(engineCallsSince(from), {"soundgrab.stopCapture", "screengrab.stopCapture", "avcpress.uninit",
                                             "pushlink.disconnect", "pushlink.stopRecord", "scenemix.uninit"}),
              (std::vector<std::string>{"soundgrab.stopCapture", "screengrab.stopCapture", "avcpress.uninit",
                                        "pushlink.disconnect", "pushlink.stopRecord", "scenemix.uninit"}));
    ASSERT_TRUE(testsupport::waitFor([] { return journal().count("pushlink.connect aborted") == 1; }, 5000));
    // The aborted connect still delivers a result. Only after it was handled can the checks below
    // show that it did not end the live by error or ask for a new address.
    ASSERT_TRUE(testsupport::waitFor(
        [logFrom] {
            return castkitLog().find("PushlinkHelper::onConnectFinished a connect that was called off", logFrom) !=
                   std::string::npos;
        },
        5000));
    EXPECT_EQ(journal().count("screengrab.onStartLiveResult 65537 65537"), 0);
    EXPECT_EQ(journal().count("app.sigRequestNewPublishCode"), 0);
    EXPECT_FALSE(publisher->isReady());
}

TEST_F(CastkitFacadeTest, StopStopsEveryEngineInOrderEachTime)
{
    createFacade();
    startDesktopCapture();
    startLive();
    const std::vector<std::string> stop = {"soundgrab.stopCapture", "screengrab.stopCapture", "avcpress.uninit",
                                           "pushlink.disconnect", "pushlink.stopRecord", "lensgrab.stopCapture",
                                           "scenemix.hidePreview", "scenemix.uninit"};
    // The second round finds everything stopped already and still expects the same calls: a stop
    // does not depend on what the facade believes to be running.
    for (int round = 0; round < 2; ++round) {
        const size_t from = journal().entries().size();
        m_castkit->stopLive();
        std::vector<std::string> calls = engineCallsSince(from);
        // Takes out the reports of the closed camera to the scene and to the desktop engine;
        // "setCameraOpen" is part of both scenemix.setCameraOpenStatus and
        // screengrab.setCameraOpened.
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [](const std::string& c) {
                                       return c.find("setCameraOpen") != std::string::npos;
                                   }),
                    calls.end());
        EXPECT_EQ(calls, stop) << "stop " << round + 1;
    }
    EXPECT_EQ(journal().count("app.sigCamOpenStatus 0"), 2) << "the camera is reported closed at every stop";
}

TEST_F(CastkitFacadeTest, DesktopStopRequestReachesTheApplicationAndStopsTheLive)
{
    createFacade();
    startLive();
    const size_t from = journal().entries().size();
    fakes().screengrab.load()->sigRequestStopLive.emit();
    const std::vector<std::string> after = journal().entries();
    // Guards the two indexed reads below. The application hears of the request first and the stop
    // follows within the same emit.
    ASSERT_GT(after.size(), from + 2);
    EXPECT_EQ(after[from], "app.sigRequestStopLive");
    EXPECT_EQ(after[from + 1], "soundgrab.stopCapture");
    EXPECT_EQ(journal().count("pushlink.disconnect"), 1);
}

TEST_F(CastkitFacadeTest, OperationsReachTheirEngines)
{
    createFacade();
    testsupport::TempDir records;
    struct Case {
        std::function<void(KxVelvane::ICastkit&)> call;
        std::string entry;
    };
    KxVelvane::DesktopStartInfo info;
    info.userId = 123456;
    info.fps = 30;
    info.games = {{0, L"others"}, {7, L"Go"}};
    // The cases run in this order on one facade, so the state left by one is there for the next:
    // the recording that one case starts is stopped by the case after it. The entry for
    // startDesktopCapture holds the user, the rate and the number of games, here 123456, 30 and 2.
    const Case cases[] = {
        {[&](KxVelvane::ICastkit& c) { c.startDesktopCapture(info); }, "screengrab.startCapture 123456 30 2"},
        {[](KxVelvane::ICastkit& c) { c.requestKeyFrame(500); }, "avcpress.requestKeyFrame 500"},
        {[](KxVelvane::ICastkit& c) { c.setViewerCount(42); }, "screengrab.setViewerCount 42"},
        {[](KxVelvane::ICastkit& c) { c.setLiveInfoResult(1); }, "screengrab.onSetLiveInfoResult 1"},
        {[](KxVelvane::ICastkit& c) { c.setMicVolume(80); }, "soundgrab.setMicVolume 80"},
        {[](KxVelvane::ICastkit& c) { c.setDesktopVolume(55); }, "soundgrab.setDesktopVolume 55"},
        {[](KxVelvane::ICastkit& c) { c.showPreview(nullptr); }, "scenemix.showPreview null"},
        {[](KxVelvane::ICastkit& c) { c.addCameraLayer(); }, "scenemix.addCameraLayer"},
        {[](KxVelvane::ICastkit& c) { c.removeCameraLayers(); }, "scenemix.removeCameraLayers"},
        {[](KxVelvane::ICastkit& c) { c.addTextLayer(); }, "scenemix.addTextLayer"},
        {[](KxVelvane::ICastkit& c) { c.addPictureLayer(); }, "scenemix.addPictureLayer"},
        {[](KxVelvane::ICastkit& c) { c.setFilterWordResult("task-1", true); }, "scenemix.onFilterWordResult task-1 1"},
        {[](KxVelvane::ICastkit& c) { c.setSettingWindowShown(true); }, "screengrab.setSettingWindowShown 1"},
        {[](KxVelvane::ICastkit& c) { c.setPreviewWindowShown(false); }, "screengrab.setPreviewWindowShown 0"},
        {[](KxVelvane::ICastkit& c) { c.setGiftWindowShown(true); }, "screengrab.setGiftWindowShown 1"},
        {[](KxVelvane::ICastkit& c) { c.setChatWindowShown(true); }, "screengrab.setChatWindowShown 1"},
        {[](KxVelvane::ICastkit& c) {
             KxVelvane::AudioDeviceList list;
             c.getAudioDevices(list, 1, true, false);
             EXPECT_EQ(list.count, 1u);
             KxVelvane::freeAudioDeviceList(list);
         },
         "soundgrab.getAudioDevices 1 1 0"},
        // The desktop toolbar's record buttons start and stop the publisher's recording.
        {[&](KxVelvane::ICastkit& c) {
             KxVelvane::LiveSettings settings;
             c.getConfig(settings);
             settings.recordSaveFolder = kxplat::utf8ToWide(records.path());
             c.setConfig(settings);
             fakes().screengrab.load()->sigStartLocalRecord.emit();
         },
         "pushlink.startRecord " + records.path()},
        {[](KxVelvane::ICastkit&) { fakes().screengrab.load()->sigStopLocalRecord.emit(); }, "pushlink.stopRecord"},
    };
    for (const Case& c : cases) {
        journal().clear();
        c.call(*m_castkit);
        // Counts the one entry instead of comparing the whole journal, because an operation may
        // reach other engines as well: startDesktopCapture also opens the sound.
        EXPECT_EQ(journal().count(c.entry), 1) << c.entry;
    }
}

TEST_F(CastkitFacadeTest, EngineSignalsReachTheApplication)
{
    createFacade();
    FakeScreengrab* desktop = fakes().screengrab;
    FakeScenemix* scene = fakes().scenemix;
    const QRect box(10, 20, 640, 360);
    struct Case {
        std::function<void()> emitIt;
        std::string entry;
    };
    // Signals that make the facade do something besides passing them on, such as
    // sigRequestStopLive and sigSetLiveInfoCancel, have tests of their own, since here the journal
    // must hold exactly one entry. Both engines' filter word requests end in the same application
    // signal, told apart by the task id.
    const Case cases[] = {
        {[&] { desktop->sigRequestSetLiveInfo.emit(QStringLiteral("Title"), 7u); }, "app.sigRequestSetLiveInfo Title 7"},
        {[&] { desktop->sigRequestStartLive.emit(); }, "app.sigRequestStartLive"},
        {[&] { desktop->sigRegionRectChanged.emit(box); }, "app.sigRegionRectChanged 10,20 640x360"},
        {[&] { desktop->sigSettingWindowToggled.emit(true, box); }, "app.sigSettingWindowToggled 1 10,20 640x360"},
        {[&] { desktop->sigPreviewWindowToggled.emit(false, box); }, "app.sigPreviewWindowToggled 0 10,20 640x360"},
        {[&] { desktop->sigGiftWindowToggled.emit(true, box); }, "app.sigGiftWindowToggled 1 10,20 640x360"},
        {[&] { desktop->sigChatWindowToggled.emit(true, box); }, "app.sigChatWindowToggled 1 10,20 640x360"},
        {[&] { desktop->sigCheckFilterWord.emit("d-1", L"abc"); }, "app.sigCheckFilterWord d-1 3"},
        {[&] { scene->sigCheckFilterWord.emit("s-1", L"ab"); }, "app.sigCheckFilterWord s-1 2"},
        {[&] { scene->sigPreviewSizeChanged.emit(746, 420); }, "app.sigPreviewSizeChanged 746x420"},
        // The toolbar's camera button adds or removes the camera layers.
        {[&] { desktop->sigCameraToggled.emit(true); }, "scenemix.addCameraLayer"},
        {[&] { desktop->sigCameraToggled.emit(false); }, "scenemix.removeCameraLayers"},
    };
    for (const Case& c : cases) {
        journal().clear();
        c.emitIt();
        EXPECT_EQ(journal().entries(), std::vector<std::string>{c.entry});
    }
}

// The sound server needs the anchor's time in the start-live settings to
// bring the devices to the capture's pace.
TEST_F(CastkitFacadeTest, TheSoundIsOpenedWithTheDesktopLiveAndClosedWhenTheAnchorCancels)
{
    createFacade();
    KxVelvane::DesktopStartInfo info;
    info.userId = 5;
    info.fps = 25;
    info.games = {{0, L"others"}};
    journal().clear();
    m_castkit->startDesktopCapture(info);
    // The sound is prepared ahead of the screen capture, and no publisher or encoder is touched
    // yet: the live itself starts with the server's answer.
    EXPECT_EQ(journal().entries(),
              (std::vector<std::string>{"soundgrab.prepareCapture Default Default", "screengrab.startCapture 5 25 1"}));

    journal().clear();
    fakes().screengrab.load()->sigSetLiveInfoCancel.emit();
    EXPECT_EQ(journal().entries(), (std::vector<std::string>{"soundgrab.stopCapture", "app.sigSetLiveInfoCancel"}));
}

TEST_F(CastkitFacadeTest, CaptureStartInitialisesTheSceneBeforeTheApplicationHears)
{
    createFacade();
    journal().clear();
    startDesktopCapture();
    // The scene must be ready before the application learns of the capture, because the
    // application may use the preview as soon as it hears. The rate and size are the default
    // settings.
    EXPECT_EQ(journal().entries(),
              (std::vector<std::string>{"scenemix.init 25", "scenemix.setOutputSize 1280x720",
                                        "app.sigPreviewSizeChanged 746x420", "app.sigStartDeskCapture"}));
}

TEST_F(CastkitFacadeTest, EveryFrameTravelsUnderTheHeaderOfItsOwnSize)
{
    createFacade();
    setVideo(0, 25, 800);  // 640x360
    startDesktopCapture();
    startLive();
    FakeScreengrab* desktop = fakes().screengrab;
    FakePushlink* publisher = fakes().pushlink;
    // The captured size differs from the video's on purpose: the header must follow the 640x360 of
    // the encoder and not the 1280x720 of the desktop.
    desktop->startFrames(1280, 720, 50);
    ASSERT_TRUE(testsupport::waitFor([&] { return publisher->videoFrames() >= 10; }, 5000));

    // New size and rate while frames flow: the frames of the old size still
    // on their way must not go out under the new header, whose metadata
    // comes from the header itself.
    setVideo(1, 30, 1500);  // 1024x576
    // Ten more frames after the change leave room for those of the old size that were still on
    // their way, and for frames of the new size behind them.
    const int before = publisher->videoFrames();
    ASSERT_TRUE(testsupport::waitFor([&] { return publisher->videoFrames() >= before + 10; }, 5000));
    // The frames are stopped first, so that the counts read below belong to a stream at rest.
    desktop->stopFrames();

    EXPECT_EQ(publisher->misplacedFrames(), 0);
    // Exactly one announcement per size: a header repeated with each frame, or one sent before the
    // encoder changed, would show up here.
    EXPECT_EQ(journal().matching("pushlink.setAVConfigInfo"),
              (std::vector<std::string>{"pushlink.setAVConfigInfo 640x360 25 800",
                                        "pushlink.setAVConfigInfo 1024x576 30 1500"}));
    EXPECT_EQ(fakes().scenemix.load()->framesWhileStopped(), 0);
}

// Where frames were dropped: each engine's own count, for the live that runs
// or last ran; the publisher's, which counts over its lifetime, from the
// live's start.
TEST_F(CastkitFacadeTest, FrameDropsAreTheEnginesCountsForTheLive)
{
    createFacade();
    fakes().pushlink.load()->setDroppedVideoFrames(7);  // before this live
    setVideo(0, 25, 800);
    startDesktopCapture();
    startLive();
    fakes().screengrab.load()->setDroppedFrames(3);
    fakes().scenemix.load()->setDroppedFrames(2);
    fakes().pushlink.load()->setDroppedVideoFrames(12);
    // A frame of another size than the encoder's is refused and counted.
    unsigned char pixel[4] = {};
    // One pixel of 4 bytes, where the encoder was opened for 640x360.
    fakes().avcpress.load()->encodeFrame(pixel, 4, KxVelvane::KXSize{1.0f, 1.0f}, 0);
    m_castkit->stopLive();

    // Read after the stop, so the counts must outlast the live. For the link the 7 drops from
    // before the start are taken off the publisher's 12, which leaves 5; the other three are
    // passed on as their engines count them.
    const KxVelvane::FrameDrops drops = m_castkit->frameDrops();
    EXPECT_EQ(drops.capture, 3u);
    EXPECT_EQ(drops.canvas, 2u);
    EXPECT_EQ(drops.encoder, 1u);
    EXPECT_EQ(drops.link, 5u);
}

TEST_F(CastkitFacadeTest, HeaderReachesTheConnectionOnceItIsReady)
{
    createFacade();
    setVideo(0, 25, 800);
    startDesktopCapture();
    // Set before the live starts: the connect succeeds, but the publisher does not yet call itself
    // ready for frames.
    fakes().pushlinkReadyAtConnect = false;
    startLive();
    FakeScreengrab* desktop = fakes().screengrab;
    FakePushlink* publisher = fakes().pushlink;
    desktop->startFrames(640, 360, 50);
    // Waits at the encoder and not at the link. Once five frames have been encoded, an empty link
    // means that they were held back and not that none had come.
    ASSERT_TRUE(testsupport::waitFor([] { return fakes().avcpress.load()->framesEncoded() >= 5; }, 3000));
    // Not ready: the publisher has the header once, for the recording, and
    // the link takes no frame.
    EXPECT_EQ(journal().matching("pushlink.setAVConfigInfo"),
              std::vector<std::string>{"pushlink.setAVConfigInfo 640x360 25 800"});
    EXPECT_EQ(publisher->videoFrames(), 0);

    // Ready: once more, on the connection.
    publisher->becomeReady();
    // Turned back on for the reconnect further down, which has to be ready without another
    // becomeReady().
    fakes().pushlinkReadyAtConnect = true;
    ASSERT_TRUE(testsupport::waitFor([&] { return publisher->videoFrames() >= 5; }, 3000));
    EXPECT_EQ(journal().matching("pushlink.setAVConfigInfo"),
              std::vector<std::string>(2, "pushlink.setAVConfigInfo 640x360 25 800"));

    // The stream's metadata comes from its header: a frame rate that the
    // settings ask for but the running encoder has not taken is not
    // announced (the bitrate has no place in the header and is the setting's).
    // A new connection after a lost link gets the header again.
    setVideo(0, 30, 1200);
    ASSERT_NO_FATAL_FAILURE(loseTheLink());
    ASSERT_NO_FATAL_FAILURE(connectThrough([&] { m_castkit->setPublishInfo(kPushUrl, "another"); }));
    ASSERT_EQ(journal().count("pushlink.connect " + kPushUrl + " another"), 1);
    // Counted after the reconnect, so the five frames waited for have gone over the new link and
    // the header for it must have been sent before them.
    const int before = publisher->videoFrames();
    ASSERT_TRUE(testsupport::waitFor([&] { return publisher->videoFrames() >= before + 5; }, 3000));
    desktop->stopFrames();
    // The last announcement is the one on the new link: 25 comes from the header although the
    // settings now say 30, while 1200 is the new bitrate from the settings.
    EXPECT_EQ(journal().matching("pushlink.setAVConfigInfo").back(), "pushlink.setAVConfigInfo 640x360 25 1200");
    EXPECT_EQ(publisher->misplacedFrames(), 0);
}

TEST_F(CastkitFacadeTest, LinkLossAsksTheApplicationForANewAddress)
{
    ASSERT_NO_FATAL_FAILURE(startLiveWithFrames());
    FakeScreengrab* desktop = fakes().screengrab;
    FakePushlink* publisher = fakes().pushlink;
    ASSERT_NO_FATAL_FAILURE(loseTheLink());
    // The lost connection is closed once, and before the new address arrives.
    EXPECT_EQ(journal().count("pushlink.disconnect"), 1);
    ASSERT_NO_FATAL_FAILURE(connectThrough([&] { m_castkit->setPublishInfo(kPushUrl, "n3wC0de"); }));
    const int before = publisher->videoFrames();
    ASSERT_TRUE(testsupport::waitFor([&] { return publisher->videoFrames() >= before + 5; }, 5000));
    desktop->stopFrames();

    EXPECT_EQ(journal().count("pushlink.connect " + kPushUrl + " n3wC0de"), 1);
    EXPECT_EQ(journal().matching("pushlink.setAVConfigInfo").size(), 2u) << "the header again on the new link";
    EXPECT_EQ(publisher->misplacedFrames(), 0);

    // Addresses are logged, push codes never.
    const std::string log = castkitLog();
    // These two lines must be present, so that the missing push codes below mean that they were
    // left out and not that nothing was logged.
    EXPECT_NE(log.find("Castkit::setPublishInfo url = " + kPushUrl), std::string::npos);
    EXPECT_NE(log.find("Castkit::requestStartLiveResp respCode = 0 url = " + kPushUrl), std::string::npos);
    EXPECT_EQ(log.find(kPushCode), std::string::npos);
    EXPECT_EQ(log.find("n3wC0de"), std::string::npos);
}

TEST_F(CastkitFacadeTest, AnAddressThatArrivesAfterTheLiveStoppedConnectsNothing)
{
    createFacade();
    startLive();
    FakePushlink* publisher = fakes().pushlink;
    ASSERT_NO_FATAL_FAILURE(loseTheLink());
    m_castkit->stopLive();
    // The answer to a request made while the live still ran. It is passed directly, without
    // connectThrough, because no connect may follow and there is no result to wait for.
    m_castkit->setPublishInfo(kPushUrl, "l4teC0de");
    EXPECT_EQ(journal().count("pushlink.connect " + kPushUrl + " l4teC0de"), 0);
    EXPECT_FALSE(publisher->isReady());
}

// The platform hands out addresses for other reasons too: the settings
// window's speed test asks for one while the live runs.
TEST_F(CastkitFacadeTest, AnAddressTheLinkDidNotAskForLeavesTheRunningLinkAlone)
{
    ASSERT_NO_FATAL_FAILURE(startLiveWithFrames());
    FakeScreengrab* desktop = fakes().screengrab;
    FakePushlink* publisher = fakes().pushlink;
    // Compared with a later count instead of a fixed number, so that the test does not depend on
    // how many connect entries the start of the live made.
    const size_t connects = journal().matching("pushlink.connect").size();

    // No link was lost, so no address has been asked for. The facade must drop this one:
    // connecting to it would break a stream that is running.
    m_castkit->setPublishInfo(kPushUrl, "sp33dTestC0de");
    // Frames still reach the link it had.
    const int before = publisher->videoFrames();
    ASSERT_TRUE(testsupport::waitFor([&] { return publisher->videoFrames() >= before + 5; }, 5000));
    desktop->stopFrames();
    EXPECT_EQ(journal().matching("pushlink.connect").size(), connects);
    EXPECT_EQ(journal().count("pushlink.disconnect"), 0);
    EXPECT_TRUE(publisher->isReady());
    EXPECT_EQ(journal().count("app.sigRequestNewPublishCode"), 0);
}

TEST_F(CastkitFacadeTest, PushCodeInsideTheAddressIsKeptOutOfTheLog)
{
    createFacade();
    // Put where a log line could carry it: in the server's message, as the last part of the
    // address's path, and below as a query value.
    const std::string code = "embeddedK3y";
    ASSERT_NO_FATAL_FAILURE(connectThrough([&] {
        m_castkit->requestStartLiveResp(0, "see rtmp://h/live/" + code,
                                        "rtmp://user:pw@h:1935/live/" + code + "?t=x", code);
    }));
    m_castkit->setPublishInfo("rtmp://h/live?token=" + code, code);
    const std::string log = castkitLog();
    EXPECT_EQ(log.find(code), std::string::npos);
    EXPECT_EQ(log.find("pw@"), std::string::npos);
    EXPECT_NE(log.find("url = rtmp://h:1935/live/***"), std::string::npos);
}

TEST_F(CastkitFacadeTest, PublisherNoticesReachTheDesktopEngineAndTheEncoder)
{
    createFacade();
    startLive();
    FakePushlink* publisher = fakes().pushlink;
    journal().clear();
    // Sent from a foreign thread, as the publisher's own notices are. They arrive at the other
    // engines later, so the test waits for the entries instead of reading them right after the
    // join.
    std::thread([publisher] {
        publisher->sigRecordStatus.emit(0);
        publisher->sigBitrate.emit(800);
        publisher->sigSocketBlockStatus.emit(1);
        publisher->sigRequestKeyFrame.emit(300);
    }).join();
    const std::vector<std::string> expected = {"screengrab.onLocalRecordResult 0", "screengrab.setUploadBitrate 800",
                                               "screengrab.setNetworkTooSlow 1", "avcpress.requestKeyFrame 300"};
    ASSERT_TRUE(testsupport::waitFor([&] { return journal().entries().size() >= expected.size(); }, 3000));
    // The order must be that of the emits; entries that do not belong to these notices are left
    // out.
    EXPECT_EQ(only(journal().entries(), expected), expected);
}

TEST_F(CastkitFacadeTest, CameraFollowsTheScenesRequests)
{
    createFacade();
    FakeScenemix* scene = fakes().scenemix;
    const tagSIZE source{640, 480};
    const tagSIZE display{320, 240};
    struct Step {
        const char* what;
        std::wstring device;
        bool starts;
        std::vector<std::string> calls;
        bool opened;
    };
    // Each step starts from the camera the step before left open. The same camera again causes no
    // call at all. Another one is first reported closed, then stopped, then the new one is
    // started. When that start fails, "closed" is reported a second time, for the new camera, so
    // the scene and the application do not keep waiting for it.
    const Step steps[] = {
        {"first camera", L"Cam A", true,
         {"lensgrab.startCapture Cam A 640x480 320x240 25 0", "scenemix.setCameraOpenStatus 1",
          "app.sigCamOpenStatus 1", "screengrab.setCameraOpened 1"},
         true},
        {"same camera again", L"Cam A", true, {}, true},
        {"another camera", L"Cam B", true,
         {"scenemix.setCameraOpenStatus 0", "app.sigCamOpenStatus 0", "screengrab.setCameraOpened 0",
          "lensgrab.stopCapture", "lensgrab.startCapture Cam B 640x480 320x240 25 0",
          "scenemix.setCameraOpenStatus 1", "app.sigCamOpenStatus 1", "screengrab.setCameraOpened 1"},
         true},
        {"a camera that fails", L"Cam C", false,
         {"scenemix.setCameraOpenStatus 0", "app.sigCamOpenStatus 0", "screengrab.setCameraOpened 0",
          "lensgrab.stopCapture", "lensgrab.startCapture Cam C 640x480 320x240 25 0",
          "scenemix.setCameraOpenStatus 0", "app.sigCamOpenStatus 0", "screengrab.setCameraOpened 0"},
         false},
    };
    for (const Step& step : steps) {
        fakes().cameraStarts = step.starts;
        journal().clear();
        scene->sigStartCamera.emit(step.device, source, display, 25, false);
        EXPECT_EQ(journal().entries(), step.calls) << step.what;
    }
    // A failed start forgets the camera in the settings file.
    EXPECT_NE(testsupport::readFile(dataFolder() + "/configure/config.ini").find("cameraDevice="), std::string::npos);

    // The scene's questions are answered by the camera engine.
    std::vector<std::wstring> names;
    // The question is answered by filling the vector passed by reference, so the answer is there
    // when emit returns.
    scene->sigGetCameraDevices.emit(names);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Cam A", L"Cam B"}));
    std::vector<tagSIZE> sizes;
    scene->sigGetCameraSizes.emit(L"Cam A", sizes);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].cx, 640);
    journal().clear();
    scene->sigGrabCameraFrame.emit();
    scene->sigSetCameraFps.emit(15);
    scene->sigStopCamera.emit();
    // Filtered because stopping also reports the camera closed. The calls go through although the
    // last camera failed to start.
    EXPECT_EQ(only(journal().entries(), {"lensgrab.grabFrame", "lensgrab.setFps 15", "lensgrab.stopCapture"}),
              (std::vector<std::string>{"lensgrab.grabFrame", "lensgrab.setFps 15", "lensgrab.stopCapture"}));

    // Camera pictures reach the scene from the camera's thread.
    std::thread([] { fakes().lensgrab.load()->emitFrame(320, 240); }).join();
    // Checked right after the join without waiting: the picture is handed to the scene on the
    // thread that delivers it.
    EXPECT_EQ(scene->cameraFrames(), 1);
}

TEST_F(CastkitFacadeTest, HidingThePreviewNeverEndsACompositionThatFramesStillReach)
{
    createFacade();
    startDesktopCapture();
    FakeScreengrab* desktop = fakes().screengrab;
    FakeScenemix* scene = fakes().scenemix;
    desktop->startFrames(640, 360, 100);
    ASSERT_TRUE(testsupport::waitFor([&] { return scene->desktopFrames() >= 3; }, 3000));

    // Capturing (not yet live), then live: hidden only.
    for (bool live : {false, true}) {
        if (live)
            startLive();
        journal().clear();
        m_castkit->hidePreview();
        // The stream header reaches the publisher with the live's first encoded
        // frame, whenever that comes; it is no reaction to the hiding.
        std::vector<std::string> calls = journal().entries();
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [](const std::string& c) { return c.rfind("pushlink.setAVConfigInfo", 0) == 0; }),
                    calls.end());
        EXPECT_EQ(calls, std::vector<std::string>{"scenemix.hidePreview"}) << "live " << live;
    }
    // Three more frames at the scene show that the composition still takes them after the preview
    // was hidden.
    const int before = scene->desktopFrames();
    ASSERT_TRUE(testsupport::waitFor([&] { return scene->desktopFrames() >= before + 3; }, 3000));

    // The live's stop ends the composition after capture and camera stopped.
    journal().clear();
    m_castkit->stopLive();
    const std::vector<std::string> order = only(
        journal().entries(), {"screengrab.stopCapture", "lensgrab.stopCapture", "scenemix.uninit"});
    EXPECT_EQ(order, (std::vector<std::string>{"screengrab.stopCapture", "lensgrab.stopCapture", "scenemix.uninit"}));
    // The scene counts frames that arrive while it is not initialised. Zero here proves the order
    // of the stop: had the composition ended before the capture, late frames would have been
    // counted.
    EXPECT_EQ(scene->framesWhileStopped(), 0);

    // With nothing running, hiding closes a camera and ends the composition.
    startDesktopCapture();
    // Starts a capture and stops it again, so that neither capture nor live is running when the
    // camera is opened on the next line.
    m_castkit->stopLive();
    fakes().scenemix.load()->sigStartCamera.emit(L"Cam A", tagSIZE{640, 480}, tagSIZE{320, 240}, 25, false);
    journal().clear();
    m_castkit->hidePreview();
    EXPECT_EQ(only(journal().entries(), {"lensgrab.stopCapture", "scenemix.hidePreview", "scenemix.uninit"}),
              (std::vector<std::string>{"lensgrab.stopCapture", "scenemix.hidePreview", "scenemix.uninit"}));
}

TEST_F(CastkitFacadeTest, SettingsReconfigureEveryEngine)
{
    createFacade();
    journal().clear();
    setVideo(3, 30, 2000);
    // The size goes to the encoder and to the scene, which must agree or the encoder would refuse
    // the frames. The preview is reported as 746x420 as it is at 1280x720, since both sizes have
    // the same proportions.
    EXPECT_EQ(journal().entries(),
              (std::vector<std::string>{"screengrab.setVideoFps 30", "avcpress.setVideoSize 1920x1080",
                                        "avcpress.resetEncoderParam 30 2000", "lensgrab.setFps 30",
                                        "scenemix.setOutputSize 1920x1080", "app.sigPreviewSizeChanged 746x420"}));

    journal().clear();
    KxVelvane::LiveSettings settings;
    m_castkit->getConfig(settings);
    settings.noiseThreshold = 30;
    m_castkit->setConfig(settings);
    // The engine does not get the setting's 30 but the threshold derived from it, 66. The live
    // started below must open the sound with the same value, so the setting is applied at once and
    // is also kept for the next start.
    EXPECT_EQ(journal().count("soundgrab.setNoiseGateThreshold 66"), 1);
    journal().clear();
    startLive();
    EXPECT_EQ(journal().entries()[0], "soundgrab.startCapture Default Default 66");
}

TEST_F(CastkitFacadeTest, AudioPacketsReachThePublisherFromTheAudioThread)
{
    createFacade();
    startLive();
    std::thread([] {
        for (int i = 0; i < 20; ++i)
            fakes().soundgrab.load()->emitPacket(1000 + 23u * i);
    }).join();
    // Twenty at once after the join, without waiting: the packets pass through to the publisher on
    // the thread that emits them, and none is dropped for want of a video frame.
    EXPECT_EQ(fakes().pushlink.load()->audioFrames(), 20);
}

TEST_F(CastkitFacadeTest, SpeedTestReportsReachTheApplication)
{
    createFacade();
    journal().clear();
    // Nothing listens there: the first POST fails and the test ends at once.
    const int port = testsupport::freeLoopbackPort();
    m_castkit->startUploadSpeedTest(L"http://127.0.0.1:" + std::to_wstring(port) + L"/upload");
    // Waits for the closing report; the test runs in the background and needs the connection to be
    // refused first.
    ASSERT_TRUE(testsupport::waitFor([] { return journal().count("app.sigUploadSpeedTestStatus 1 0") == 1; }, 10000));
    EXPECT_EQ(journal().entries(), (std::vector<std::string>{"app.sigUploadSpeedTestStatus 0 0",
                                                             "app.sigUploadSpeedTestStatus 1 0"}));
    // The test has already ended by itself, so this checks that stopping once more does no harm.
    m_castkit->stopUploadSpeedTest();
}

TEST_F(CastkitFacadeTest, WithoutTheEncoderAudioStillFlowsAndNoVideo)
{
    createFacade({"avcpress"});
    startDesktopCapture();
    startLive();
    // The connection does not depend on the encoder: a live without pictures still carries its
    // sound.
    EXPECT_EQ(journal().count("pushlink.connect " + kPushUrl + " " + kPushCode), 1);
    fakes().screengrab.load()->startFrames(640, 360, 50);
    std::thread([] {
        for (int i = 0; i < 10; ++i)
            fakes().soundgrab.load()->emitPacket(1000 + 23u * i);
    }).join();
    // Frames through the scene, which would have gone on to the encoder.
    EXPECT_TRUE(testsupport::waitFor([] { return fakes().scenemix.load()->desktopFrames() >= 5; }, 3000));
    fakes().screengrab.load()->stopFrames();
    EXPECT_EQ(fakes().pushlink.load()->audioFrames(), 10);
    EXPECT_EQ(fakes().pushlink.load()->videoFrames(), 0);
    m_castkit->requestKeyFrame(0);  // harmless
}

TEST_F(CastkitFacadeTest, WithoutTheCameraEngineTheCameraIsReportedClosed)
{
    createFacade({"lensgrab"});
    journal().clear();
    // Handled like a camera that fails to start: scene, application and desktop engine are all
    // told that it is closed, so none of them waits for an answer.
    fakes().scenemix.load()->sigStartCamera.emit(L"Cam A", tagSIZE{640, 480}, tagSIZE{320, 240}, 25, false);
    EXPECT_EQ(journal().entries(), (std::vector<std::string>{"scenemix.setCameraOpenStatus 0", "app.sigCamOpenStatus 0",
                                                             "screengrab.setCameraOpened 0"}));
    std::vector<std::wstring> names;
    fakes().scenemix.load()->sigGetCameraDevices.emit(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(CastkitFacadeTest, WithoutAnyEngineEveryOperationIsHarmlessAndALiveStopsByError)
{
    // All names of kEngineLibraries; an engine added there has to be added here too, or it would
    // be installed and this test would no longer run without engines.
    createFacade({"soundgrab", "screengrab", "avcpress", "pushlink", "lensgrab", "scenemix"});
    EXPECT_TRUE(journal().entries().empty());
    KxVelvane::DesktopStartInfo info;
    m_castkit->startDesktopCapture(info);
    // Takes the direct way in startLive, because there is no publisher whose connect could be
    // waited for.
    startLive();
    m_castkit->requestKeyFrame(0);
    m_castkit->setPublishInfo(kPushUrl, kPushCode);
    m_castkit->setViewerCount(1);
    m_castkit->setLiveInfoResult(0);
    KxVelvane::AudioDeviceList list;
    m_castkit->getAudioDevices(list, 2, true, true);
    EXPECT_EQ(list.count, 0u);
    m_castkit->setMicVolume(50);
    m_castkit->setDesktopVolume(50);
    setVideo(1, 30, 1500);
    KxVelvane::LiveSettings settings;
    m_castkit->getConfig(settings);
    // Settings are the facade's own, so they are stored and read back without any engine to apply
    // them.
    EXPECT_EQ(settings.videoFps, 30);
    m_castkit->showPreview(nullptr);
    m_castkit->hidePreview();
    m_castkit->addCameraLayer();
    m_castkit->removeCameraLayers();
    m_castkit->addTextLayer();
    m_castkit->addPictureLayer();
    m_castkit->setFilterWordResult("t", false);
    m_castkit->setSettingWindowShown(true);
    m_castkit->setPreviewWindowShown(true);
    m_castkit->setGiftWindowShown(true);
    m_castkit->setChatWindowShown(true);
    m_castkit->stopUploadSpeedTest();
    m_castkit->stopLive();
    // The application's signals may be in the journal, such as the camera reported closed; calls
    // of engines may not.
    EXPECT_TRUE(engineCallsSince(0).empty());

    const std::string log = castkitLog();
    // The start banner names the log as the program's banner does.
    EXPECT_NE(log.find(":info castkit_facade_test-castkit start...\r\n"), std::string::npos);
    EXPECT_NE(log.find("EngineLoader::loadEngine libscenemix.so is not loaded"), std::string::npos);
    EXPECT_NE(log.find("PushlinkHelper::connectSvr Load pushlnk.dll first."), std::string::npos);
    // The live ends with the same result, 65537, as when the publisher is there but cannot
    // connect, and the line before tells the reason.
    EXPECT_NE(log.find("AppLiveDataCenter::setLiveState live = 0 byError = 1 result = 65537"), std::string::npos);
}

} // namespace
