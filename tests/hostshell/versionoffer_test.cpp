// The platform's version offer reaches version.ini only when it is complete
// and its installer lies on the platform's own host. This program lives in
// a folder of its own, since version.ini is written beside the executable.

#include "sessionfixture.h"

#include "paths.h"
#include "versioninfo.h"

#include "qtwait.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace sessiontest;
using testsupport::waitFor;

const QString kUpgrade = QStringLiteral("ClientInfoApiController/upgrade");

class VersionOfferTest : public SessionFixture {
protected:
    void SetUp() override
    {
        ::unlink(kxplat::joinPath(kxplat::executableDir(), "version.ini").c_str());
        SessionFixture::SetUp();
    }

    // The offer as the platform sends it: its fourteen texts.
    QJsonObject offer(const QString& downloadUrl, const QString& force = QStringLiteral("1"),
                      const QString& description = QStringLiteral("faster|safer"))
    {
        return QJsonObject{{"id", "9"},           {"versionCode", "1.1.2.0"},  {"versionName", "1.1.2"},
                           {"downloadUrl", downloadUrl}, {"iconUrl", ""},   {"force", force},
                           {"description", description}, {"uploadTime", "t"}, {"packageSize", "123"},
                           {"headMD5", "00"},      {"tailCrc", "00"},           {"hashSize", "1"},
                           {"createTime", "c"},    {"modifyTime", "m"}};
    }

    // Asks for the version and waits until the reply has been handled.
    void askVersion()
    {
        const std::string marker = "ServerEvent::S2C_VersionInfoResp";
        const size_t before = countIn(applicationLog(), marker);
        serverCommu->reqVersionInfo();
        ASSERT_TRUE(waitFor([&] { return countIn(applicationLog(), marker) > before; }, kWaitMs));
    }

    static size_t countIn(const std::string& text, const std::string& what)
    {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }

    static bool logHas(const char* text) { return applicationLog().find(text) != std::string::npos; }
};

TEST_F(VersionOfferTest, OnlyACompleteOfferFromThePlatformHostIsKept)
{
    const QString platform = QStringLiteral("http://127.0.0.1:%1/setup/velvane-1.1.2.run").arg(fake().apiPort());
    struct Case {
        const char* name;
        QJsonObject script;
        bool kept;
        const char* logLine;
    };
    const std::vector<Case> cases = {
        // An empty reply is the platform's "nothing new", a failed transfer not.
        {"empty reply", {{"mode", "empty"}}, false, ":info ServerEvent::S2C_VersionInfoResp there is no new version"},
        {"transfer failed", {{"mode", "empty"}, {"http_status", 503}}, false,
         ":warning ServerEvent::S2C_VersionInfoResp the transfer failed: HTTP status 503"},
        {"refused", {{"code", 5000003}, {"data", offer(platform)}}, false,
         "the version request failed: error_code = 5000003"},
        {"no description", {{"data", offer(platform, "1", "")}}, false, "there is no new version"},
        {"another host", {{"data", offer("https://downloads.example.net/velvane.run")}}, false,
         "is not on the platform's host 127.0.0.1: the offer is dropped"},
        {"not http", {{"data", offer("file:///tmp/velvane.run")}}, false, "the offer is dropped"},
        {"no host", {{"data", offer("/setup/velvane.run")}}, false, "the offer is dropped"},
        {"the platform's host", {{"data", offer(platform)}}, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject script = c.script;
        script.insert("times", 1);
        ASSERT_TRUE(fake().setReply(kUpgrade, script));
        askVersion();
        if (c.logLine) {
            EXPECT_TRUE(logHas(c.logLine));
        }
        EXPECT_EQ(readVersionValue("new_version_url", QString()), c.kept ? platform : QString());
    }
    // Failures are never logged as the absence of a new version: only the
    // empty reply and the offer without a description are.
    EXPECT_EQ(countIn(applicationLog(), "there is no new version"), 2u);
    EXPECT_EQ(readVersionValue("new_version_code", QString()), QStringLiteral("1.1.2.0"));
    EXPECT_EQ(readVersionValue("new_version_force", QString()), QStringLiteral("1"));
    EXPECT_EQ(readVersionValue("new_version_description", QString()), QStringLiteral("faster|safer"));

    // An offer that is not forced is kept as such.
    ASSERT_TRUE(fake().setReply(kUpgrade, {{"data", offer(platform, "0")}, {"times", 1}}));
    askVersion();
    EXPECT_EQ(readVersionValue("new_version_force", QString()), QStringLiteral("0"));
}

} // namespace
