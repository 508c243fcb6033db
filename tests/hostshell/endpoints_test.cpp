// Endpoint settings from the install folder's config.ini, and the protocol
// settings beside them.

#include "endpointsettings.h"
#include "protocolsettings.h"

#include "logger.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

class EndpointsTest : public ::testing::Test {
protected:
    void useConfig(const std::string& text)
    {
        writeFile(m_dir.file("config.ini"), text);
        resetEndpointSettingsForTesting(QString::fromStdString(m_dir.path()));
    }
    void TearDown() override { resetEndpointSettingsForTesting(QString()); }

    TempDir m_dir;
};

TEST_F(EndpointsTest, TheSelectedHalfOrTheBuiltInEndpoint)
{
    struct Case {
        const char* value;  // of url_livetavix; null: no key
        const char* testOn;
        const char* host;
        unsigned int port;
    };
    const Case cases[] = {
        {"a:1|b:2", "0", "a", 1},
        {"a:1|b:2", "1", "b", 2},
        {"a:1|b:2", "yes", "a", 1},
        {"a:1|b:2", nullptr, "a", 1},
        {"a:1", "0", "live.tavix.net", 9000},
        {"a|b", "0", "live.tavix.net", 9000},
        {"a:1|b:2|c:3", "0", "live.tavix.net", 9000},
        {"|b:2", "0", "live.tavix.net", 9000},
        {"a:x|b:2", "0", "a", 0},
        {nullptr, "0", "live.tavix.net", 9000},
    };
    for (const Case& c : cases) {
        std::string ini = "[Url]\n";
        if (c.value)
            ini += std::string("URL_LIVETAVIX = ") + c.value + "\n";
        if (c.testOn)
            ini += std::string("[test]\non=") + c.testOn + "\n";
        useConfig(ini);
        EXPECT_EQ(getLiveServerHost().toStdString(), c.host) << (c.value ? c.value : "-") << " " << (c.testOn ? c.testOn : "-");
        EXPECT_EQ(getLiveServerPort(), c.port) << (c.value ? c.value : "-");
    }
}

TEST_F(EndpointsTest, EachEndpointHasItsOwnKeyAndDefault)
{
    useConfig("[Url]\nurl_chattavix=c1:11|c2:12\n[Test]\non=1\n");
    EXPECT_EQ(getDanmuServerHost(), QStringLiteral("c2"));
    EXPECT_EQ(getDanmuServerPort(), 12u);
    EXPECT_EQ(getAccountServerHost(), QStringLiteral("passport.tavix.net"));
    EXPECT_EQ(getAccountServerPort(), 80u);
    EXPECT_EQ(getLiveServerPort(), 9000u);
    useConfig("[Url]\nurl_chattavix=a|b\n");
    EXPECT_EQ(getDanmuServerHost(), QStringLiteral("chat.tavix.net"));
    EXPECT_EQ(getDanmuServerPort(), 9050u);
}

TEST_F(EndpointsTest, ValuesAreCachedUntilTheNextStart)
{
    useConfig("[Url]\nurl_livetavix=a:1|b:2\n");
    EXPECT_EQ(getLiveServerHost(), QStringLiteral("a"));
    writeFile(m_dir.file("config.ini"), "[Url]\nurl_livetavix=z:9|y:8\n[Test]\non=1\n");
    EXPECT_EQ(getLiveServerHost(), QStringLiteral("a"));
    EXPECT_EQ(getLiveServerPort(), 1u);
    EXPECT_FALSE(isTestServerOn());
}

TEST_F(EndpointsTest, ProtocolSettingsReadTheirSectionAndKeepDefaultsForBadValues)
{
    useConfig("[Protocol]\nrequestKey=0123456789abcdef\nresponseKey=short\nfallbackKey=tiny\n"
              "scrambleAddends=1, 0x20 ,255,7\nliveScheme=https\n");
    auto settings = protocol::ProtocolSettings::current();
    EXPECT_EQ(settings->requestKey(), "0123456789abcdef");
    EXPECT_EQ(settings->responseKey(), "short");
    EXPECT_EQ(settings->fallbackKey(), "Zt8#qW!m2&Lp*vK0");
    EXPECT_EQ(settings->scrambleAddends(), (std::array<uint8_t, 4>{1, 0x20, 255, 7}));
    EXPECT_EQ(settings->liveScheme(), "https");

    // Each short key is reported once, when the settings are read, not at
    // every use.
    ASSERT_TRUE(initModuleLog(ModuleLog::Application));
    protocol::ProtocolSettings::resetCurrentForTesting();
    for (int use = 0; use < 3; ++use)
        settings = protocol::ProtocolSettings::current();
    const std::string log = readFile(moduleLogPath(ModuleLog::Application));
    auto count = [&log](const std::string& text) {
        size_t found = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count("ProtocolSettings responseKey is shorter than 16 characters"), 1u);
    EXPECT_EQ(count("ProtocolSettings fallbackKey is shorter than 16 characters"), 1u);
    EXPECT_EQ(count("ProtocolSettings requestKey is shorter"), 0u);

    for (const char* bad : {"1,2,3", "1,2,3,4,5", "1,2,3,256", "a,b,c,d", "1,2,,4"}) {
        useConfig(std::string("[Protocol]\nscrambleAddends=") + bad + "\nliveScheme=ftp\n");
        settings = protocol::ProtocolSettings::current();
        EXPECT_EQ(settings->scrambleAddends(), (std::array<uint8_t, 4>{0x5A, 0xC3, 0x17, 0x8E})) << bad;
        EXPECT_EQ(settings->liveScheme(), "http");
    }
}

TEST_F(EndpointsTest, TheInstanceIdentifierIsStableWithinTheProcess)
{
    const QString uuid = getSingleInstanceUuid();
    EXPECT_FALSE(uuid.isEmpty());
    EXPECT_EQ(getSingleInstanceUuid(), uuid);
}

TEST_F(EndpointsTest, ARejectedProtocolValueIsLoggedByItsLengthAndStartOnly)
{
    // A damaged file joined two lines: the request key follows the rejected value.
    useConfig("[Protocol]\nliveScheme=httpsrequestKey=0123456789abcdef\n"
              "scrambleAddends=1,2,3requestKey=0123456789abcdef\n");
    initModuleLog(ModuleLog::Application);  // already open after the test above
    const std::string logPath = moduleLogPath(ModuleLog::Application);
    const size_t logBefore = readFile(logPath).size();
    protocol::ProtocolSettings::resetCurrentForTesting();
    auto settings = protocol::ProtocolSettings::current();
    EXPECT_EQ(settings->liveScheme(), "http");
    EXPECT_EQ(settings->requestKey(), "e0d4c19a5b3f6280");
    const std::string log = readFile(logPath).substr(logBefore);
    EXPECT_EQ(log.find("0123456789abcdef"), std::string::npos) << log;
    EXPECT_EQ(log.find("requestKey"), std::string::npos) << log;
    EXPECT_NE(log.find("ProtocolSettings liveScheme of 32 bytes starting \"http\""), std::string::npos) << log;
    EXPECT_NE(log.find("ProtocolSettings scrambleAddends of 32 bytes starting \"1,2,\""), std::string::npos) << log;
    protocol::ProtocolSettings::resetCurrentForTesting();
}

} // namespace
