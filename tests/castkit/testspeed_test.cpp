// The upload speed test against a local HTTP server of known speed.

#include "testspeed.h"

#include "httpsink.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using KxVelvane::UPLOAD_SPEED_TEST_FINISHED;
using KxVelvane::UPLOAD_SPEED_TEST_STARTED;

class StatusLog : public sigslot::has_slots {
public:
    void onStatus(KxVelvane::UPLOAD_SPEED_TEST_STATUS status, unsigned int speed)
    {
        entries.push_back({status, speed});
    }
    struct Entry {
        KxVelvane::UPLOAD_SPEED_TEST_STATUS status;
        unsigned int speed;
    };
    std::vector<Entry> entries;
};

// Runs the GUI thread's event loop until `done` or the time is up.
template <class Pred>
bool spin(Pred done, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::wstring urlOf(const testsupport::HttpSink& sink)
{
    return L"http://127.0.0.1:" + std::to_wstring(sink.port()) + L"/upload";
}

class TestSpeedTest : public testing::Test {
protected:
    TestSpeedTest() { m_tester.sigUploadSpeedTestStatus.connect(&m_log, &StatusLog::onStatus); }
    TestSpeed m_tester;
    StatusLog m_log;
};

TEST_F(TestSpeedTest, MeasuresWhatTheServerReceived)
{
    // About 2 MB/s: a known link, and a few hundred POSTs in five seconds.
    testsupport::HttpSink sink(204, 2000000);
    ASSERT_TRUE(sink.isListening());
    const auto started = Clock::now();
    m_tester.startUploadSpeedTest(urlOf(sink));
    ASSERT_TRUE(spin([&] { return m_log.entries.size() >= 2; }, 15s));
    const auto elapsed = Clock::now() - started;
    EXPECT_EQ(m_log.entries[0].status, UPLOAD_SPEED_TEST_STARTED);
    EXPECT_EQ(m_log.entries[0].speed, 0u);
    EXPECT_EQ(m_log.entries[1].status, UPLOAD_SPEED_TEST_FINISHED);
    EXPECT_GE(elapsed, 5s);
    EXPECT_EQ(sink.bodyBytes(), int64_t(sink.requests()) * 51200);
    const double server = sink.measuredBytesPerSecond();
    ASSERT_GT(server, 0);
    EXPECT_NEAR(m_log.entries[1].speed, server, server * 0.2);
}

TEST_F(TestSpeedTest, ServerErrorFinishesWithZeroAfterOnePost)
{
    testsupport::HttpSink sink(500);
    m_tester.startUploadSpeedTest(urlOf(sink));
    ASSERT_TRUE(spin([&] { return m_log.entries.size() >= 2; }, 10s));
    EXPECT_EQ(m_log.entries[1].status, UPLOAD_SPEED_TEST_FINISHED);
    EXPECT_EQ(m_log.entries[1].speed, 0u);
    EXPECT_EQ(sink.requests(), 1);
}

TEST_F(TestSpeedTest, StoppedOrRestartedRunNeverReportsItsEnd)
{
    testsupport::HttpSink sink(204, 2000000);
    m_tester.startUploadSpeedTest(urlOf(sink));
    ASSERT_TRUE(spin([&] { return !m_log.entries.empty(); }, 5s));
    std::this_thread::sleep_for(300ms);

    // A second start stops the first: "started" again, and only one end.
    m_tester.startUploadSpeedTest(urlOf(sink));
    ASSERT_TRUE(spin([&] { return m_log.entries.size() >= 2; }, 5s));
    EXPECT_EQ(m_log.entries[1].status, UPLOAD_SPEED_TEST_STARTED);
    std::this_thread::sleep_for(300ms);
    m_tester.stopUploadSpeedTest();
    spin([] { return false; }, 6s);
    ASSERT_EQ(m_log.entries.size(), 2u);
}

TEST_F(TestSpeedTest, TesterDeletedDuringAPostIsNeverPostedTo)
{
    // A server that reads very slowly: the tester goes while a POST runs.
    testsupport::HttpSink sink(204, 5000);
    auto tester = std::make_unique<TestSpeed>();
    StatusLog log;
    tester->sigUploadSpeedTestStatus.connect(&log, &StatusLog::onStatus);
    tester->startUploadSpeedTest(urlOf(sink));
    ASSERT_TRUE(spin([&] { return !log.entries.empty(); }, 5s));
    const auto before = Clock::now();
    tester.reset();
    EXPECT_LT(Clock::now() - before, 2500ms);
    spin([] { return false; }, 1s);
    EXPECT_EQ(log.entries.size(), 1u);
}

} // namespace
