/*
 * Measures upload speed by sending POST after POST from a worker thread until the set time is
 * over, then dividing bytes by seconds. Tester and worker share one SpeedTestRun, which holds the
 * stop flag, the done flag and the receiver of the reports. The worker posts its status as events
 * to the tester, whose event method turns them into the signal. A stop waits a limited time for
 * the worker and otherwise detaches it; the shared run then lives until the worker ends.
 */
#include "testspeed.h"
#include "crossthreadevent.h"

#include "castkittuning.h"
#include "logger.h"
#include "logredaction.h"
#include "pubfunc.h"
#include "timeunits.h"
#include "unicode.h"

#include <QCoreApplication>
#include <QEvent>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// Registered with Qt, so the number collides with no other registered event type; TestSpeed::event
// recognises reports by it.
const QEvent::Type kStatusEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

using castkit::tuning::kSpeedTestBodyBytes;
using castkit::tuning::kSpeedTestDurationMs;
using kxplat::kMsPerSecond;

class TestSpeedStatusEvent : public QEvent {
public:
    TestSpeedStatusEvent(KxVelvane::UPLOAD_SPEED_TEST_STATUS s, int bytesPerSecond)
        : QEvent(kStatusEvent), status(s), speed(bytesPerSecond)
    {
    }
    KxVelvane::UPLOAD_SPEED_TEST_STATUS status;
    int speed;
};

size_t discardBody(char*, size_t size, size_t count, void*)
{
    // curl treats any count other than the one delivered as a write error and fails the transfer,
    // so the whole size is reported as handled.
    return size * count;
}

int abortOnStop(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* flag = static_cast<const std::atomic<bool>*>(stop);
    // A non-zero return makes curl abort, and postSpeedTestData then returns false. A null flag
    // means the request cannot be stopped this way.
    return flag && flag->load() ? 1 : 0;
}

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

// The state of one test run, shared by the tester and its worker, so a
// worker that outlives a stop (or the tester) only ever sees its own run.
struct SpeedTestRun {
    // Address and clock are set before the worker starts and not written afterwards, so it reads
    // them without the lock.
    std::string url;
    TestSpeed::MsClock clock;
    std::atomic<bool> stop{false};

    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    TestSpeed* receiver = nullptr;  // cleared when the tester lets the run go

    void post(KxVelvane::UPLOAD_SPEED_TEST_STATUS status, int speed)
    {
        // stopUploadSpeedTest clears the receiver under the same lock. Test and post are thus one
        // step, and no event can be posted to a tester that has let the run go.
        std::lock_guard<std::mutex> guard(lock);
        if (receiver && !stop)
            crossthreadevent::post(receiver, new TestSpeedStatusEvent(status, speed));
    }
};

namespace {

void uploadSpeedTestThreadProc(const std::shared_ptr<SpeedTestRun>& run)
{
    run->post(KxVelvane::UPLOAD_SPEED_TEST_STARTED, 0);
    const uint64_t start = run->clock();
    std::vector<char> body(kSpeedTestBodyBytes, 0);
    uint64_t total = 0;
    bool aborted = false;
    for (;;) {
        if (run->stop) {
            logInfo("TestSpeed::uploadSpeedTestThreadProc test abort.");
            aborted = true;
            break;
        }
        if (!TestSpeed::postSpeedTestData(run->url, "Content-Type: application/x-www-form-urlencoded\r\n",
                                          body.data(), body.size(), &run->stop)) {
            // A POST aborted by a stop is no failure: back at the top, the loop sees the flag and
            // ends as aborted, without a final report.
            if (run->stop)
                continue;
            logError("TestSpeed::uploadSpeedTestThreadProc FAILED to call send data!");
            // A failed POST ends the test, but the result is still reported from the bytes sent so
            // far; if the first one fails, the speed is 0.
            break;
        }
        total += kSpeedTestBodyBytes;
        // The time is checked only after a complete POST, so a run goes past the limit by up to
        // one request.
        if (run->clock() - start >= kSpeedTestDurationMs)
            break;
    }
    if (!aborted) {
        const float seconds = static_cast<float>(run->clock() - start) / static_cast<float>(kMsPerSecond);
        // 100 bodies of 51200 bytes in 5.12 seconds give 5120000 / 5.12, about 1000000 bytes per
        // second. A clock that has not moved gives 0 instead of a division by zero.
        const int speed = seconds > 0 ? static_cast<int>(static_cast<float>(total) / seconds) : 0;
        logInfo("TestSpeed::uploadSpeedTestThreadProc completed: speed=%d bytes/s (total %fs used) ", speed,
                static_cast<double>(seconds));
        run->post(KxVelvane::UPLOAD_SPEED_TEST_FINISHED, speed);
    }
    // Must stay the last step: once done is set, the stopping thread joins and expects the worker
    // to return at once.
    std::lock_guard<std::mutex> guard(run->lock);
    run->done = true;
    run->finished.notify_all();
}

} // namespace

TestSpeed::TestSpeed(QObject* parent, MsClock clock) : QObject(parent), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return pubfunc::getQPCTimeMS(); };
    // Done here, before a worker can exist, so that curl's global set-up does not run beside a
    // transfer of this class.
    initCurlOnce();
}

TestSpeed::~TestSpeed()
{
    stopUploadSpeedTest();
    logInfo("TestSpeed::~TestSpeed end.");
}

void TestSpeed::startUploadSpeedTest(const std::wstring& url)
{
    const std::string narrow = kxplat::wideToUtf8(url);
    logInfo("TestSpeed::startUploadSpeedTest url=%s", redactUrl(narrow).c_str());
    // The previous worker must be joined or detached first: assigning to a std::thread that is
    // still joinable terminates the program.
    stopUploadSpeedTest();
    m_url = url;
    m_run = std::make_shared<SpeedTestRun>();
    m_run->url = narrow;
    m_run->clock = m_clock;
    m_run->receiver = this;
    m_worker = std::thread(uploadSpeedTestThreadProc, m_run);
}

void TestSpeed::stopUploadSpeedTest()
{
    logInfo("TestSpeed::stopUploadSpeedTest m_hEndSpeedTestEvent = %x m_hSpeedTestThread=%x", m_run ? 1u : 0u,
            m_worker.joinable() ? 1u : 0u);
    // A run that ended by itself is still held here. Its done flag is set, so the wait returns at
    // once and the finished thread is joined.
    if (m_run) {
        std::unique_lock<std::mutex> lock(m_run->lock);
        m_run->stop = true;
        m_run->receiver = nullptr;
        // The wait gives up the lock while it sleeps, which lets the worker take it to set done.
        const bool ended =
            m_run->finished.wait_for(lock, std::chrono::milliseconds(castkit::tuning::kSpeedTestStopWaitMs),
                                     [this] { return m_run->done; });
        // Needed before the reset below: after a join this is the last owner of the run, and its
        // mutex must not be destroyed while locked.
        lock.unlock();
        if (ended) {
            m_worker.join();
        } else {
            // The worker keeps its own run state and can no longer post: let
            // it end on its own.
            logError("TestSpeed::stopUploadSpeedTest   WaitForSingleObject(m_hSpeedTestThread) time out.");
            m_worker.detach();
        }
        m_run.reset();
    }
    logInfo("TestSpeed::stopUploadSpeedTest  end.");
}

bool TestSpeed::event(QEvent* e)
{
    crossthreadevent::received(e);
    if (e->type() == kStatusEvent) {
        auto* status = static_cast<TestSpeedStatusEvent*>(e);
        sigUploadSpeedTestStatus.emit(status->status, static_cast<unsigned int>(status->speed));
        return true;
    }
    return QObject::event(e);
}

bool TestSpeed::postSpeedTestData(const std::string& url, const std::string& extraHeaders, const char* body,
                                  size_t size, const std::atomic<bool>* stop)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    curl_slist* headers = nullptr;
    // Each line of the extra headers, without its line break.
    size_t pos = 0;
    while (pos < extraHeaders.size()) {
        // With "A: 1\r\n" the break is found at 4, "A: 1" is added and pos becomes 6, the end.
        // Without a final break the rest of the text is the last line; empty lines are skipped.
        size_t end = extraHeaders.find("\r\n", pos);
        if (end == std::string::npos)
            end = extraHeaders.size();
        if (end > pos)
            headers = curl_slist_append(headers, extraHeaders.substr(pos, end - pos).c_str());
        pos = end + 2;
    }
    // Without this curl waits for "100 Continue" on large bodies, which
    // would count as upload time.
    headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    // Keeps curl from using signals for its timeouts, which does not go with transfers on a worker
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Each POST opens its own connection and closes it afterwards, so connecting is part of the
    // measured time.
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    // Each POST is bounded, so a worker left behind by a stop ends soon.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, castkit::tuning::kSpeedTestConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, castkit::tuning::kSpeedTestRequestTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body);
    // The size must be given: the body is all zero bytes, and curl would otherwise take its length
    // with strlen and send nothing. The body is not copied either, so it has to outlive the
    // transfer.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discardBody);
    // curl calls the progress function, and with it the stop check, only when this is switched
    // off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &abortOnStop);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(stop));

    bool ok = false;
    if (curl_easy_perform(curl) == CURLE_OK) {
        long status = 0;
        if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
            ok = status == 200 || status == 204 || status == 206;
    }
    // curl keeps only a pointer to the list, so it is freed after the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return ok;
}
