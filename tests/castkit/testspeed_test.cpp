// The upload speed test against a local HTTP server, on a clock the test moves.

#include "testspeed.h"

#include "httpsink.h"
#include "qtwait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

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

// A clock that moves only when it is read: each reading is one step later
// than the one before, so a run's length is a count of its readings.
class SteppingClock {
public:
    explicit SteppingClock(uint64_t stepMs) : m_stepMs(stepMs) {}
    TestSpeed::MsClock clock()
    {
        return [this] { return m_nowMs.fetch_add(m_stepMs); };
    }

private:
    const uint64_t m_stepMs;
    std::atomic<uint64_t> m_nowMs{1000000};
};

// Delivers what a run posted to the GUI thread before now.
void deliverPosted()
{
    QCoreApplication::sendPostedEvents();
}

std::wstring urlOf(const testsupport::HttpSink& sink)
{
    return L"http://127.0.0.1:" + std::to_wstring(sink.port()) + L"/upload";
}

class TestSpeedTest : public testing::Test {
protected:
    explicit TestSpeedTest(uint64_t clockStepMs = 0) : m_clock(clockStepMs), m_tester(nullptr, m_clock.clock())
    {
        m_tester.sigUploadSpeedTestStatus.connect(&m_log, &StatusLog::onStatus);
    }
    SteppingClock m_clock;
    TestSpeed m_tester;
    StatusLog m_log;
};

// One second passes between two readings of the run's clock.
class TimedTestSpeedTest : public TestSpeedTest {
protected:
    TimedTestSpeedTest() : TestSpeedTest(1000) {}
};

TEST_F(TimedTestSpeedTest, ReportsTheBytesPostedOverTheTimeTheRunTook)
{
    // Readings: the start, one after each POST until five seconds have
    // passed (five POSTs), and the end, six seconds after the start.
    testsupport::HttpSink sink(204);
    ASSERT_TRUE(sink.isListening());
    m_tester.startUploadSpeedTest(urlOf(sink));
    ASSERT_TRUE(testsupport::waitFor([&] { return m_log.entries.size() >= 2; }, 15000));
    EXPECT_EQ(m_log.entries[0].status, UPLOAD_SPEED_TEST_STARTED);
    EXPECT_EQ(m_log.entries[0].speed, 0u);
    EXPECT_EQ(m_log.entries[1].status, UPLOAD_SPEED_TEST_FINISHED);
    EXPECT_EQ(m_log.entries[1].speed, 5u * 51200u / 6u);
    EXPECT_EQ(sink.requests(), 5);
    EXPECT_EQ(sink.bodyBytes(), 5 * 51200);
}

TEST_F(TestSpeedTest, ServerErrorFinishesWithZeroAfterOnePost)
{
    testsupport::HttpSink sink(500);
    m_tester.startUploadSpeedTest(urlOf(sink));
    ASSERT_TRUE(testsupport::waitFor([&] { return m_log.entries.size() >= 2; }, 10000));
    EXPECT_EQ(m_log.entries[1].status, UPLOAD_SPEED_TEST_FINISHED);
    EXPECT_EQ(m_log.entries[1].speed, 0u);
    EXPECT_EQ(sink.requests(), 1);
}

TEST_F(TestSpeedTest, StoppedOrRestartedRunNeverReportsItsEnd)
{
    // The clock stands still: a run ends only when it is stopped.
    testsupport::HttpSink sink(204);
    m_tester.startUploadSpeedTest(urlOf(sink));
    ASSERT_TRUE(testsupport::waitFor([&] { return !m_log.entries.empty() && sink.requests() >= 1; }, 5000));

    // A second start stops the first: "started" again, and no end.
    m_tester.startUploadSpeedTest(urlOf(sink));
    const int before = sink.requests();
    ASSERT_TRUE(testsupport::waitFor([&] { return m_log.entries.size() >= 2 && sink.requests() > before; }, 5000));
    EXPECT_EQ(m_log.entries[1].status, UPLOAD_SPEED_TEST_STARTED);
    m_tester.stopUploadSpeedTest();
    deliverPosted();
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
    ASSERT_TRUE(testsupport::waitFor([&] { return !log.entries.empty(); }, 5000));
    tester.reset();
    deliverPosted();
    EXPECT_EQ(log.entries.size(), 1u);
}

} // namespace
