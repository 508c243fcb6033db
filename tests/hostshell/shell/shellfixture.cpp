#include "shellfixture.h"

#include "coreobjects.h"
#include "mainentry.h"
#include "sdk.h"
#include "shellwindows.h"
#include "singleinstanceguard.h"

#include "datacenter.h"
#include "loginlogic.h"
#include "servercommu.h"
#include "endpointsettings.h"

#include "fakeengines.h"
#include "fakescreengrab.h"

#include "logger.h"
#include "platformrequests.h"
#include "paths.h"
#include "qtwait.h"
#include "tcpconnection.h"
#include "tipmessagewindow.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <filesystem>

namespace shelltest {

using testsupport::waitFor;

namespace {

// The "ui." prefix keeps window entries apart from the engines' ones, so journalOf({"ui."}) gives
// the window calls alone.
void note(const std::string& entry)
{
    FakeJournal::instance().add("ui." + entry);
}

class FakeLoginWindows : public LoginLogicWindows {
public:
    void showLoginWindow() override
    {
        m_exists = true;
        note("showLoginWindow");
    }
    bool hasLoginWindow() const override { return m_exists; }
    void autoLogin() override { note("autoLogin"); }
    void popupTrayMenu(const QString& menuFile, QObject*) override { note("popupTrayMenu " + menuFile.toStdString()); }

private:
    bool m_exists = false;
};

// Keeps a reference to the core objects, which must therefore outlive it.
class FakeLiveWindows : public LiveLogicWindows {
public:
    explicit FakeLiveWindows(const CoreObjects& core) : m_core(core) {}

    void showMainWindow() override
    {
        m_mainWindow = true;
        note("showMainWindow");
    }
    bool hasMainWindow() const override { return m_mainWindow; }
    void closeMainWindow() override
    {
        // Shutdown closes the chat link before the windows.
        const bool chatOpen = m_core.serverCommu->danmuConnection()->tcp_isConnected();
        // The state is read at the moment of the call, so the entry itself proves the order:
        // "ui.closeMainWindow chat=0" means the link was already down.
        note(journalText("closeMainWindow chat=%d", chatOpen ? 1 : 0));
    }
    void createChatWindow() override { note("createChatWindow"); }
    void setChatWindowVisible(bool visible) override { note(journalText("setChatWindowVisible %d", visible ? 1 : 0)); }
    void closeChatWindow() override { note("closeChatWindow"); }
    void showCompanionWindow(Data::WindowType type, bool show) override
    {
        note(journalText("showCompanionWindow %d %d", static_cast<int>(type), show ? 1 : 0));
    }
    void showAboutWindow() override { note("showAboutWindow"); }
    void showLivingTip() override { note("showLivingTip"); }
    void showSettingsNotSavedTip() override { note("showSettingsNotSavedTip"); }

private:
    const CoreObjects& m_core;
    bool m_mainWindow = false;
};

class FakeShellWindows : public ShellWindows {
public:
    void showSingleInstanceTip(const QString& text) override { note("showSingleInstanceTip " + text.toStdString()); }
    std::unique_ptr<LoginLogicWindows> createLoginLogicWindows(const CoreObjects&) override
    {
        return std::make_unique<FakeLoginWindows>();
    }
    std::unique_ptr<LiveLogicWindows> createLiveLogicWindows(const CoreObjects& core) override
    {
        return std::make_unique<FakeLiveWindows>(core);
    }
};

// Bare names, turned into file names by libraryFileName. An engine passed to installCastkit must
// be spelled as here, or its fake is installed without a word.
const char* const kEngineLibraries[] = {"soundgrab", "screengrab", "avcpress", "pushlink", "lensgrab", "scenemix"};

} // namespace

std::string applicationLog()
{
    return testsupport::readFile(moduleLogPath(ModuleLog::Application));
}

testsupport::InstallCopy* ShellFixture::s_castkitInstall = nullptr;

void ShellFixture::SetUpTestSuite()
{
    installCastkit({});
}

// One fake plugin file is copied under the name of each engine not asked for: {"screengrab"} gives
// the product's screengrab and five fakes. A failed assertion leaves the folder half filled, and
// TearDownTestSuite still deletes it.
void ShellFixture::installCastkit(const std::vector<std::string>& productEngines)
{
    s_castkitInstall = new testsupport::InstallCopy;
    ASSERT_TRUE(s_castkitInstall->addProductFile(kxplat::libraryFileName("castkit")));
    for (const char* engine : kEngineLibraries) {
        const std::string library = kxplat::libraryFileName(engine);
        if (std::find(productEngines.begin(), productEngines.end(), engine) != productEngines.end())
            ASSERT_TRUE(s_castkitInstall->addProductFile(library)) << engine;
        else
            ASSERT_TRUE(s_castkitInstall->addTestFile("libcastkit_fakeplugin.so", library)) << engine;
    }
}

void ShellFixture::TearDownTestSuite()
{
    delete s_castkitInstall;
    s_castkitInstall = nullptr;
}

// A derived fixture calls this before changing options, since the assignments below would
// overwrite its choice, such as that of useProgramWindows.
void ShellFixture::SetUp()
{
    m_fake = std::make_unique<testsupport::FakePlatform>();
    ASSERT_TRUE(m_fake->start()) << m_fake->lastError();
    m_fake->writeClientConfig(m_dir.path());
    resetEndpointSettingsForTesting(QString::fromStdString(m_dir.path()));
    // The journal belongs to the process: without this, counts would include entries of earlier
    // tests.
    FakeJournal::instance().clear();

    options.instanceLockFile = lockFile();
    options.castkitFolder = QString::fromStdString(s_castkitInstall->folder());
    options.createWindows = [] { return std::make_unique<FakeShellWindows>(); };
    // Starts no process, only records the request. The lock is probed at this very moment, because
    // a successor started while the old program still held it would be turned away.
    options.startProcess = [this](const QString& program, const QStringList& arguments) {
        SingleInstanceGuard probe(lockFile());
        restarts.push_back({program, arguments, probe.tryAcquire() == SingleInstanceGuard::Result::Acquired});
        return restartSucceeds;
    };
}

void ShellFixture::TearDown()
{
    // The endpoint settings and the engines' knobs outlive the fixture, so they are reset for the
    // next test.
    resetEndpointSettingsForTesting(QString());
    FakeEngines::instance().resetKnobs();
}

QString ShellFixture::lockFile() const
{
    return QString::fromStdString(m_dir.file("lock/velvaneapp.lock"));
}

int ShellFixture::run(const std::function<void(Sdk&)>& scenario, const QStringList& arguments)
{
    std::vector<std::string> args{"hostshell_shell_test"};
    for (const QString& argument : arguments)
        args.push_back(argument.toStdString());
    // These pointers lead into the strings of args, which must not grow or change from here on.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // The closing null that argv has by convention; args.size() leaves it out of the count.
    argv.push_back(nullptr);

    // A copy takes the wrapped factory, so options stays as the test set it and a second run()
    // does not wrap the first one's scenario again.
    ShellOptions runOptions = options;
    const auto createWindows = options.createWindows;
    runOptions.createWindows = [&scenario, createWindows] {
        // Runs once the event loop does, after Sdk::start.
        QTimer::singleShot(0, [&scenario] {
            Sdk& sdk = *Sdk::instance();
            // Tells a quit asked for during the scenario from a scenario that merely came to its
            // end; only the latter exits with kScenarioDidNotQuit.
            bool quitAsked = false;
            const QMetaObject::Connection asking =
                QObject::connect(sdk.loginLogic(), &LoginLogic::sigExitRequested, [&quitAsked] { quitAsked = true; });
            scenario(sdk);
            // The connected lambda writes to a local of this function, so it must not stay
            // connected after the return.
            QObject::disconnect(asking);
            // A quit the scenario asked for keeps its code, even when something
            // turns the event loop once more before it ends.
            if (!quitAsked)
                QTimer::singleShot(0, [] { QCoreApplication::exit(kScenarioDidNotQuit); });
        });
        return createWindows ? createWindows() : nullptr;
    };
    return runApplication(static_cast<int>(args.size()), argv.data(), runOptions);
}

QJsonArray ShellFixture::requestsOf(const QString& action)
{
    return hostshelltest::requestsOf(*m_fake, action);
}

bool ShellFixture::waitForRequests(const QString& action, int count)
{
    return hostshelltest::waitForRequests(*m_fake, action, count, kWaitMs);
}

// A request without the field still adds an entry, so index i belongs to the i-th request.
QJsonArray ShellFixture::fieldOf(const QString& action, const QString& field)
{
    QJsonArray values;
    for (const QJsonValue& record : requestsOf(action))
        values.append(record.toObject().value("data").toObject().value(field));
    return values;
}

bool ShellFixture::settle(Sdk& sdk)
{
    const QString action = QStringLiteral("ClientInfoApiController/upgrade");
    // Counted before sending: with two version requests already there, the wait is for a third.
    const int before = requestsOf(action).size();
    sdk.serverCommu()->reqVersionInfo();
    return waitForRequests(action, before + 1);
}

// Satisfied by more entries than count too; a test of the exact number checks journalCount
// afterwards.
bool ShellFixture::waitForJournal(const std::string& entry, int count)
{
    return waitFor([&] { return journalCount(entry) >= count; }, kWaitMs);
}

std::vector<std::string> ShellFixture::journalOf(const std::vector<std::string>& prefixes) const
{
    std::vector<std::string> kept;
    for (const std::string& entry : journal()) {
        for (const std::string& prefix : prefixes) {
            if (entry.compare(0, prefix.size(), prefix) == 0) {
                kept.push_back(entry);
                // An entry that matches two of the prefixes is kept once.
                break;
            }
        }
    }
    return kept;
}

// A failed assertion here returns from logIn only, and the calling scenario goes on.
void ShellFixture::logIn(Sdk& sdk)
{
    sdk.serverCommu()->reqLogin(QStringLiteral("anchor"), QStringLiteral("pw-123456"), QString(), QString());
    ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->isLogined(); }, kWaitMs));
    ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->isDanMuLogined(); }, kWaitMs));
}

TipMessageWindow* ShellFixture::shownTip()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* tip = qobject_cast<TipMessageWindow*>(widget);
        // A tip that was closed may still be among the top-level widgets, hence the check for
        // visibility.
        if (tip && tip->isVisible())
            return tip;
    }
    return nullptr;
}

void ShellFixture::useProgramWindows()
{
    options.createWindows = [] { return createProgramWindows(); };
}

void ShellFixture::useSpeedTestEndpoint(const std::string& endpoint)
{
    // The value holds two endpoints split by "|"; both are the same one, so either choice reaches
    // the test's server.
    useEndpointValue("url_speedtest", endpoint + "|" + endpoint, false);
}

void ShellFixture::useEndpointValue(const std::string& key, const std::string& value, bool testing)
{
    // The fake platform's config.ini begins with its [Url] section; the
    // first of two equal keys counts.
    const std::string config = m_dir.file("config.ini");
    std::string ini = testsupport::readFile(config);
    // Goes in right after the first line, above the keys already there. A later call for the same
    // key lands higher still and wins.
    ini.insert(ini.find('\n') + 1, key + "=" + value + "\n");
    const std::string testOff = "[Test]\non=0";
    // Searched after the insertion, which has moved the text along. A config without exactly this
    // text is left as it is.
    const size_t at = ini.find(testOff);
    if (testing && at != std::string::npos)
        ini.replace(at, testOff.size(), "[Test]\non=1");
    testsupport::writeFile(config, ini);
    // Repeats the reset of SetUp now that the file has changed, so call this before run().
    resetEndpointSettingsForTesting(QString::fromStdString(m_dir.path()));
}

FakeScreengrab* ShellFixture::desktop()
{
    return FakeEngines::instance().screengrab;
}

} // namespace shelltest
