#pragma once
// The whole application in this process, as mainEntry runs it, against a
// fake platform of its own and the real broadcast facade (libcastkit.so in
// an install folder of its own) over the fake engines. The windows are
// stand-ins that note what the logic asked of them in the fakes' journal,
// beside the engines' calls, so one list shows the order of both.

#include "fakejournal.h"
#include "shelloptions.h"

#include "fakeplatform.h"
#include "installcopy.h"
#include "tempdir.h"

#include <QApplication>
#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class FakeScreengrab;
class TipMessageWindow;
class Sdk;

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace shelltest {

constexpr int kWaitMs = 15000;
// What run() returns when the scenario ended without the application
// quitting by itself.
constexpr int kScenarioDidNotQuit = -77;

// The application's log so far.
std::string applicationLog();

// One start of the program again, as the application asked for it.
struct Restart {
    QString program;
    QStringList arguments;
    bool lockWasFree = false;
};

class ShellFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // The facade's install folder with the product's own library for each
    // of `productEngines` ("screengrab", "scenemix", ...) and the fake
    // engines for the rest; SetUpTestSuite installs fakes only.
    static void installCastkit(const std::vector<std::string>& productEngines);
    void SetUp() override;
    void TearDown() override;

    // Runs the application with `arguments` after the program name; the
    // scenario runs inside its event loop once the Sdk has started. Returns
    // the application's exit code.
    int run(const std::function<void(Sdk&)>& scenario, const QStringList& arguments = {});

    // The options run() hands the application; tests change them first.
    ShellOptions options;
    // Whether restarts succeed, and the ones asked for.
    bool restartSucceeds = true;
    std::vector<Restart> restarts;
    QString lockFile() const;

    testsupport::FakePlatform& fake() { return *m_fake; }
    QJsonArray requestsOf(const QString& action);
    bool waitForRequests(const QString& action, int count);
    // The values of one data field of an action's requests, in order.
    QJsonArray fieldOf(const QString& action, const QString& field);
    // Sends a request after everything asked so far and waits for it, so
    // that what was asked before has reached the platform. It is a version
    // request: one of the application's own still on its way would be taken
    // for it, so a test that counts version requests waits for those first.
    bool settle(Sdk& sdk);

    std::vector<std::string> journal() const { return FakeJournal::instance().entries(); }
    int journalCount(const std::string& entry) const { return FakeJournal::instance().count(entry); }
    bool waitForJournal(const std::string& entry, int count = 1);
    // The entries of the journal that start with one of `prefixes`, in order.
    std::vector<std::string> journalOf(const std::vector<std::string>& prefixes) const;

    // Logs in with the platform's default reply (uid 1001, room 777) and
    // waits until the chat login is acknowledged.
    void logIn(Sdk& sdk);
    // The program's own windows in place of the stand-ins (before run()).
    void useProgramWindows();
    // The upload speed test goes to "host:port" (config.ini [Url] url_speedtest).
    void useSpeedTestEndpoint(const std::string& endpoint);
    // config.ini says `key=value` in [Url] before anything else, and, with
    // testing, [Test] on=1.
    void useEndpointValue(const std::string& key, const std::string& value, bool testing);
    // The tip window shown now, or null.
    static TipMessageWindow* shownTip();
    // The first top-level window of that class, or null.
    template <class Window>
    static Window* topLevel()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<Window*>(widget))
                return window;
        }
        return nullptr;
    }
    // The fake desktop capture engine the facade made (null before).
    FakeScreengrab* desktop();

    static testsupport::InstallCopy* s_castkitInstall;

private:
    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::FakePlatform> m_fake;
};

} // namespace shelltest
