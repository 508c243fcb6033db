// Endpoint settings from the install folder's config.ini, and the protocol
// settings beside them.

#include "endpointsettings.h"
#include "protocolsettings.h"

#include "logger.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Runs the endpoint and protocol settings against a config.ini written into a temporary folder. A
// test hands its text to the fixture, which writes the file and then resets the settings to that
// folder, so that the getters called next see the new text. The settings are cached for the whole
// process, which makes that order necessary and the reset after each test as well. Tests that look
// at the log note its length first and search only what was added, because the log file is shared
// between them.
class EndpointsTest : public ::testing::Test {
protected:
    // Write first, reset second: values read before the reset stay cached, so a test that only
    // rewrites the file goes on seeing the old ones.
    void useConfig(const std::string& text)
    {
        writeFile(m_dir.file("config.ini"), text);
        resetEndpointSettingsForTesting(QString::fromStdString(m_dir.path()));
    }
    // The settings outlive the fixture, so this test's folder must not carry over to the next;
    // gtest calls this before m_dir is destroyed.
    void TearDown() override { resetEndpointSettingsForTesting(QString()); }

    TempDir m_dir;
};

// Each value of url_livetavix, with the test switch off and on: the
// selected half, or what takes the place of a missing or refused value, and
// the log line that names the key. While testing nothing takes its place.
TEST_F(EndpointsTest, TheSelectedHalfOrTheBuiltInEndpointButNeverWhileTesting)
{
    // Host and port are expected as a pair: a refused value gives live.tavix.net and 9000 with the
    // switch off, and an empty host with port 0 with it on.
    struct Case {
        const char* value;  // of url_livetavix; null: no key
        const char* testOn; // null: no [Test] section
        const char* host;   // empty: no endpoint
        unsigned int port;
        const char* logged; // the refusal's reason; "": no line; "missing": the missing key's line
    };
    const char* refusedOff = ": the built-in endpoint is used";
    // Only "1" turns testing on; "yes" counts as off. Both halves are checked whichever is
    // selected: "|b:2" is refused for its normal half while testing, and "a:1|b/c:9000" for its
    // test half while not. Port 65535 is still accepted, 0 and 90000 are not, and neither is a
    // sign, as in "+900".
    const Case cases[] = {
        {"a:1|b:2", "0", "a", 1, ""},
        {"a:1|b:2", "1", "b", 2, ""},
        {"a:1|b:2", "yes", "a", 1, ""},
        {"a:1|b:2", nullptr, "a", 1, ""},
        {"127.0.0.1:9000|sand-box_1.local:65535", "1", "sand-box_1.local", 65535, ""},
        {nullptr, "0", "live.tavix.net", 9000, ""},
        {nullptr, nullptr, "live.tavix.net", 9000, ""},
        {nullptr, "1", "", 0, "missing"},
        {"a:1", "0", "live.tavix.net", 9000, "is not two halves joined by \"|\""},
        {"a:1", "1", "", 0, "is not two halves joined by \"|\""},
        {"a|b", "0", "live.tavix.net", 9000, "its normal half is not host:port"},
        {"a:1|b:2|c:3", "1", "", 0, "is not two halves joined by \"|\""},
        {"|b:2", "1", "", 0, "its normal half is not host:port"},
        {"", "1", "", 0, "is not two halves joined by \"|\""},
        {"a:x|b:2", "0", "live.tavix.net", 9000, "its normal half has no port from 1 to 65535"},
        // The typos made while testing against a sandbox.
        {"a:1|127.0.0.1;9000", "1", "", 0, "its test half is not host:port"},
        {"a:1|127.0.0.1:90000", "1", "", 0, "its test half has no port from 1 to 65535"},
        {"a:1|127.0.0.1:0", "1", "", 0, "its test half has no port from 1 to 65535"},
        {"a:1|127.0.0.1:+900", "1", "", 0, "its test half has no port from 1 to 65535"},
        {"a:1|:9000", "1", "", 0, "its test half has no usable host"},
        {"a:1|127.0.0.1 :9000", "1", "", 0, "its test half has no usable host"},
        {"a:1|evil@127.0.0.1:9000", "1", "", 0, "its test half has no usable host"},
        {"a:1|b/c:9000", "0", "live.tavix.net", 9000, "its test half has no usable host"},
    };
    initModuleLog(ModuleLog::Application);  // false once open: the tests share it
    const std::string logPath = moduleLogPath(ModuleLog::Application);
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so "-" stands for a missing key or
        // section in the trace.
        const std::string name = std::string(c.value ? c.value : "-") + " on=" + (c.testOn ? c.testOn : "-");
        SCOPED_TRACE(name);
        // The key and the test section are written in another letter case than the log line names
        // them, so the rows pass only if the lookup ignores case.
        std::string ini = "[Url]\n";
        if (c.value)
            ini += std::string("URL_LIVETAVIX = ") + c.value + "\n";
        if (c.testOn)
            ini += std::string("[test]\non=") + c.testOn + "\n";
        useConfig(ini);
        // Measured after the reset and before the first getter, so the line looked for below has
        // to come from the getters' own reading of the file.
        const size_t logStart = readFile(logPath).size();
        EXPECT_EQ(getLiveServerHost().toStdString(), c.host);
        EXPECT_EQ(getLiveServerPort(), c.port);
        // Compared as std::string, since == on two char pointers would compare addresses.
        const bool testing = c.testOn && std::string(c.testOn) == "1";
        const std::string log = readFile(logPath).substr(logStart);
        const std::string reason(c.logged);
        if (reason.empty()) {
            EXPECT_EQ(log.find("EndpointSettings"), std::string::npos) << log;
            continue;
        }
        const std::string line = reason == "missing"
            ? "EndpointSettings [Url] url_livetavix is missing"
            : "EndpointSettings [Url] url_livetavix is refused (a value of " + std::to_string(strlen(c.value))
                + " bytes starting \"" + std::string(c.value).substr(0, 4) + "\": " + reason + ")";
        const std::string tail = testing
            ? " while [Test] on=1: no built-in endpoint takes its place, so nothing is sent there"
            : refusedOff;
        EXPECT_NE(log.find(line + tail), std::string::npos) << log;
        // One line, however often the endpoint is asked for.
        getServerAddressPart(L"Url", L"url_livetavix", L"x:1", false);
        getServerAddressPart(L"Url", L"url_livetavix", L"x:1", true);
        const std::string later = readFile(logPath).substr(logStart);
        // The inner find gives the first mention and the outer one searches from just past it, so
        // npos means there is no second. With no mention at all, npos + 1 wraps to 0 and the
        // result is npos again.
        EXPECT_EQ(later.find("EndpointSettings", later.find("EndpointSettings") + 1), std::string::npos) << later;
    }
}

TEST_F(EndpointsTest, EachEndpointHasItsOwnKeyAndDefault)
{
    useConfig("[Url]\nurl_chattavix=c1:11|c2:12\n[Test]\non=1\n");
    EXPECT_EQ(getDanmuServerHost(), QStringLiteral("c2"));
    EXPECT_EQ(getDanmuServerPort(), 12u);
    // Testing: the others are missing, and no built-in endpoint stands in.
    EXPECT_EQ(getAccountServerHost(), QString());
    EXPECT_EQ(getAccountServerPort(), 0u);
    EXPECT_EQ(getLiveServerPort(), 0u);
    // The same chat value without a [Test] section: the keys that are missing now get their
    // built-in endpoints.
    useConfig("[Url]\nurl_chattavix=c1:11|c2:12\n");
    EXPECT_EQ(getAccountServerHost(), QStringLiteral("passport.tavix.net"));
    EXPECT_EQ(getAccountServerPort(), 80u);
    EXPECT_EQ(getLiveServerPort(), 9000u);
    // Neither half has a port, so the whole value is refused and the chat endpoint falls back to
    // its own default.
    useConfig("[Url]\nurl_chattavix=a|b\n");
    EXPECT_EQ(getDanmuServerHost(), QStringLiteral("chat.tavix.net"));
    EXPECT_EQ(getDanmuServerPort(), 9050u);
}

TEST_F(EndpointsTest, ValuesAreCachedUntilTheNextStart)
{
    useConfig("[Url]\nurl_livetavix=a:1|b:2\n");
    EXPECT_EQ(getLiveServerHost(), QStringLiteral("a"));
    // Rewritten without a reset. Read afresh, this file would give host y and port 8 with testing
    // on.
    writeFile(m_dir.file("config.ini"), "[Url]\nurl_livetavix=z:9|y:8\n[Test]\non=1\n");
    EXPECT_EQ(getLiveServerHost(), QStringLiteral("a"));
    // The port and the switch are first asked for after the rewrite and still match the old file,
    // so one reading serves them all.
    EXPECT_EQ(getLiveServerPort(), 1u);
    EXPECT_FALSE(isTestServerOn());
}

TEST_F(EndpointsTest, ProtocolSettingsReadTheirSectionAndKeepDefaultsForBadValues)
{
    // The addends may be hexadecimal and have spaces around them. The two short keys are treated
    // differently: the response key is kept as written, while the fallback key gives way to its
    // default.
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
    initModuleLog(ModuleLog::Application);  // false once open: the tests share it
    const size_t logStart = readFile(moduleLogPath(ModuleLog::Application)).size();
    // The reading above happened before the log was measured, so the settings are dropped to make
    // the first of the three uses read them again.
    protocol::ProtocolSettings::resetCurrentForTesting();
    for (int use = 0; use < 3; ++use)
        settings = protocol::ProtocolSettings::current();
    const std::string log = readFile(moduleLogPath(ModuleLog::Application)).substr(logStart);
    auto count = [&log](const std::string& text) {
        size_t found = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count("ProtocolSettings responseKey is shorter than 16 characters"), 1u);
    // Reported although a default takes its place: the length judged is that of the configured
    // "tiny".
    EXPECT_EQ(count("ProtocolSettings fallbackKey is shorter than 16 characters"), 1u);
    // The request key has exactly 16 characters, which is just long enough.
    EXPECT_EQ(count("ProtocolSettings requestKey is shorter"), 0u);

    // Too few, too many, a number past 255, letters and an empty item. One bad item rejects the
    // whole list, so "1,2,3,256" keeps nothing of its first three numbers.
    for (const char* bad : {"1,2,3", "1,2,3,4,5", "1,2,3,256", "a,b,c,d", "1,2,,4"}) {
        useConfig(std::string("[Protocol]\nscrambleAddends=") + bad + "\nliveScheme=ftp\n");
        settings = protocol::ProtocolSettings::current();
        EXPECT_EQ(settings->scrambleAddends(), (std::array<uint8_t, 4>{0x5A, 0xC3, 0x17, 0x8E})) << bad;
        EXPECT_EQ(settings->liveScheme(), "http");
    }
}

TEST_F(EndpointsTest, TheInstanceIdentifierIsStableWithinTheProcess)
{
    // Compares two calls within one run; whether a later run gets the same value is not tested.
    const QString uuid = getSingleInstanceUuid();
    EXPECT_FALSE(uuid.isEmpty());
    EXPECT_EQ(getSingleInstanceUuid(), uuid);
}

TEST_F(EndpointsTest, ARejectedProtocolValueIsLoggedByItsLengthAndStartOnly)
{
    // A damaged file joined two lines: the request key follows the rejected value.
    useConfig("[Protocol]\nliveScheme=httpsrequestKey=0123456789abcdef\n"
              "scrambleAddends=1,2,3requestKey=0123456789abcdef\n");
    initModuleLog(ModuleLog::Application);
    const std::string logPath = moduleLogPath(ModuleLog::Application);
    const size_t logBefore = readFile(logPath).size();
    // Drops settings that were already read, so that the reading and its log lines fall after the
    // measured length.
    protocol::ProtocolSettings::resetCurrentForTesting();
    auto settings = protocol::ProtocolSettings::current();
    EXPECT_EQ(settings->liveScheme(), "http");
    // The file has no line that begins with requestKey, so the default applies; the text joined to
    // the other values is not picked up as a key.
    EXPECT_EQ(settings->requestKey(), "e0d4c19a5b3f6280");
    const std::string log = readFile(logPath).substr(logBefore);
    EXPECT_EQ(log.find("0123456789abcdef"), std::string::npos) << log;
    EXPECT_EQ(log.find("requestKey"), std::string::npos) << log;
    // The value is all that follows the first equals sign: 5 characters of "https", 10 of the
    // key's name, the second equals sign and 16 of the key make 32. Only the first four are
    // quoted, which keeps the key out of the log.
    EXPECT_NE(log.find("ProtocolSettings liveScheme of 32 bytes starting \"http\""), std::string::npos) << log;
    EXPECT_NE(log.find("ProtocolSettings scrambleAddends of 32 bytes starting \"1,2,\""), std::string::npos) << log;
    // Leaves nothing from the damaged file cached for whoever asks next.
    protocol::ProtocolSettings::resetCurrentForTesting();
}

} // namespace
