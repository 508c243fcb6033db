/*
 * A thread of its own records the source and notes for each 10 ms fragment when it came, how far
 * it was behind the count of frames read, and how loud the tone was in it. The public queries work
 * out latenesses from these notes on every call, so they can be asked while the reader runs or
 * after stop(). The reader appends under m_lock; each query takes that lock once and then calls
 * latenesses(), which must not take it again.
 */
#include "soundarrivals.h"

#include "tonemeter.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

namespace testsupport {

namespace {

constexpr unsigned kRate = 44100;
// 44100 / 100 is 441 frames without a remainder, so kFragmentMs is exact.
constexpr unsigned kFragmentFrames = kRate / 100;  // 10 ms
constexpr double kFragmentMs = 10;
// The device's pace is its least delayed fragments over this long: short
// enough that a clock 0.2 % off moves it by a few ms, long enough to hold a
// device's pieces.
constexpr int64_t kPaceWindowNs = 5000000000;
// The program's audio thread asks for this priority; the reader the same.
constexpr int kPriority = 5;

int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct SimpleFree {
    void operator()(pa_simple* stream) const { pa_simple_free(stream); }
};

} // namespace

SoundArrivals::SoundArrivals(std::string source, double toneHz)
    : m_source(std::move(source)), m_toneHz(toneHz), m_thread(&SoundArrivals::run, this)
{
}

SoundArrivals::~SoundArrivals()
{
    stop();
}

// The flag is looked at between fragments, so the join waits for a read in progress to end. A
// second call, such as the destructor's, finds the thread no longer joinable.
void SoundArrivals::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

// With behinds of 0, 1 and 25 ms inside one window the results are 10, 11 and 35 ms. The least
// possible is kFragmentMs, so a limit has to lie above 10 to tell a late fragment from a punctual
// one.
std::vector<double> SoundArrivals::latenesses() const
{
    // The least behind of the window before each read, kept as a deque of
    // candidates (increasing behind). Called with the lock held.
    std::vector<double> lateMs(m_reads.size());
    std::deque<size_t> least;
    size_t from = 0;
    for (size_t i = 0; i < m_reads.size(); ++i) {
        // An older read that is no less behind leaves the window sooner, so it can never be the
        // least again. Behinds of 3, 5, 2 leave {3}, {3, 5}, {2}.
        while (!least.empty() && m_reads[least.back()].behindMs >= m_reads[i].behindMs)
            least.pop_back();
        least.push_back(i);
        while (m_reads[from].atNs < m_reads[i].atNs - kPaceWindowNs)
            ++from;
        // Read i was just added and i >= from, so the deque does not run empty.
        while (least.front() < from)
            least.pop_front();
        // The oldest sound of the fragment came this late.
        lateMs[i] = m_reads[i].behindMs - m_reads[least.front()].behindMs + kFragmentMs;
    }
    return lateMs;
}

std::vector<SoundArrivals::Late> SoundArrivals::lateBy(double minMs) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const std::vector<double> lateMs = latenesses();
    std::vector<Late> runs;
    bool inRun = false;
    for (size_t i = 0; i < lateMs.size(); ++i) {
        // With minMs 20, latenesses of 10, 30, 45, 25, 10 make one run: its ms is 45, its atNs
        // that of the 25.
        if (lateMs[i] > minMs) {
            if (!inRun)
                runs.push_back({m_reads[i].atNs, lateMs[i]});
            runs.back().atNs = m_reads[i].atNs;
            runs.back().ms = std::max(runs.back().ms, lateMs[i]);
        }
        inRun = lateMs[i] > minMs;
    }
    return runs;
}

// Gives the greatest lateness in the range, both ends included. 0 means that no fragment came in
// it, since one that did counts at least 10.
double SoundArrivals::latenessNear(int64_t atNs, int64_t withinNs) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const std::vector<double> lateMs = latenesses();
    double most = 0;
    for (size_t i = 0; i < lateMs.size(); ++i) {
        if (m_reads[i].atNs >= atNs - withinNs && m_reads[i].atNs <= atNs + withinNs)
            most = std::max(most, lateMs[i]);
    }
    return most;
}

std::vector<int64_t> SoundArrivals::onsetsNs(double level, double quietMs) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const std::vector<double> lateMs = latenesses();
    std::vector<int64_t> onsets;
    // -1 while no quiet is running. A tone that sounds from the first read on has no onset, as no
    // quiet was seen before it.
    int64_t quietSinceNs = -1;
    for (size_t i = 0; i < m_reads.size(); ++i) {
        // Taking the lateness out keeps a late delivery from shifting the onset: read at 1000 ms
        // and 35 ms late, a fragment is placed at 965 ms.
        const int64_t placeNs = m_reads[i].atNs - int64_t(lateMs[i] * 1e6);
        if (m_reads[i].tone < level / 2) {
            if (quietSinceNs < 0)
                quietSinceNs = placeNs;
            continue;
        }
        if (m_reads[i].tone >= level && quietSinceNs >= 0 && double(placeNs - quietSinceNs) / 1e6 >= quietMs)
            onsets.push_back(placeNs);
        quietSinceNs = -1;
    }
    return onsets;
}

std::string SoundArrivals::failure() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_failure;
}

void SoundArrivals::run()
{
    pthread_setname_np(pthread_self(), "test-arrivals");
    sched_param priority{};
    priority.sched_priority = kPriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);  // where granted

    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    // 441 frames of 4 bytes: without this the server may deliver in larger pieces, and their size
    // would look like lateness.
    attr.fragsize = kFragmentFrames * sizeof(float);
    int error = 0;
    std::unique_ptr<pa_simple, SimpleFree> stream(pa_simple_new(nullptr, "velvane-test-arrivals", PA_STREAM_RECORD,
                                                                m_source.c_str(), "arrivals", &spec, nullptr, &attr,
                                                                &error));
    if (!stream) {
        // The constructor has long returned, so the error is left for failure().
        std::lock_guard<std::mutex> guard(m_lock);
        m_failure = "no record stream on " + m_source + ": " + pa_strerror(error);
        return;
    }
    float fragment[kFragmentFrames];
    int64_t startNs = 0;
    uint64_t frames = 0;
    while (!m_stop) {
        if (pa_simple_read(stream.get(), fragment, sizeof fragment, &error) < 0) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_failure = "reading " + m_source + ": " + pa_strerror(error);
            return;
        }
        const int64_t nowNs = monotonicNs();
        if (startNs == 0)
            startNs = nowNs;
        frames += kFragmentFrames;
        // The first fragment is already counted in frames, so its behindMs is -10. That offset
        // cancels in latenesses(): a third fragment 35 ms after the first has 35 - 30 = 5, 15
        // above the least.
        const double behindMs = double(nowNs - startNs) / 1e6 - double(frames) * 1000.0 / kRate;
        const float tone = m_toneHz > 0 ? float(soundgrabtest::exactToneAmplitude(fragment, kFragmentFrames, kRate, m_toneHz)) : 0.0f;
        // Locked only after the blocking read, so a query never waits for the device.
        std::lock_guard<std::mutex> guard(m_lock);
        m_reads.push_back({nowNs, behindMs, tone});
    }
}

} // namespace testsupport
