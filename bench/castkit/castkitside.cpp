/*
 * Drives a live through a facade in the calling process, so the CPU and thread times are read for
 * the whole process and start() takes first readings to subtract later. start() configures the
 * facade, gives it the microphone, starts the desktop capture and then hands over the two halves
 * of the URL. Stopping has two steps: askToStop() reads the threads and stops the live, then
 * finish() collects the drop counts, releases the facade and reads the CPU time and the log.
 */
#include "castkitside.h"

#include "desktopliverig.h"
#include "unicode.h"

#include <sys/resource.h>

namespace {

constexpr const char* kMicrophone = "benchmic";

// Our process's first thread runs the facade's and the GUI's events.
constexpr const char* kGuiThread = "GUI (main)";

// User and system time together, in seconds: 2 s and 500000 us of user time with 1 s and 250000 us
// of system time give 3.75.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6 + double(usage.ru_stime.tv_sec) +
           usage.ru_stime.tv_usec / 1e6;
}

// The live's URL as the facade takes it: the application and the stream.
void splitUrl(const std::string& url, std::string& application, std::string& stream)
{
    const size_t slash = url.rfind('/');
    application = url.substr(0, slash);
    stream = url.substr(slash + 1);
}

} // namespace

CastkitSide::CastkitSide(DesktopLiveRig& rig, const LiveShape& shape, std::string label)
    : m_rig(rig), m_shape(shape), m_label(std::move(label))
{
}

// Covers a start() that failed after the facade was made, or a live that was never finished.
// finish() sets the pointer to null after its own release, so the facade is not released twice.
CastkitSide::~CastkitSide()
{
    if (m_castkit)
        m_castkit->release();
}

std::string CastkitSide::description() const
{
    return "the facade's desktop live: " + m_shape.size() + " at " + std::to_string(m_shape.fps) + " fps, " +
           std::to_string(m_shape.bitrateKbps()) + " kbit/s constant, preset veryfast, profile high, key every " +
           std::to_string(m_shape.keyIntervalFrames()) + " frames, " + m_shape.x264Params() +
           "; system sound and a prompt microphone to AAC";
}

bool CastkitSide::start(const std::string& url, SideFigures& figures)
{
    // Its set-up counts, as a reference program's start does.
    m_cpuAtStart = processCpuSeconds();
    // Taken before the facade exists, so that since() in askToStop() can leave out what the
    // process's threads had used until now.
    m_threadsAtStart = ThreadCpu::of(0, kGuiThread);
    // The log's end is marked before the facade is created, so that whatever it logs from its
    // creation on lies past the mark.
    m_log = std::make_unique<CastkitLogTail>();
    m_castkit = m_rig.createFacade();
    if (!m_castkit) {
        figures.failure = "no facade";
        return false;
    }
    DesktopLiveRig::configure(*m_castkit, m_shape.videoRatio(), m_shape.fps, m_shape.bitrateKbps());
    if (!useMicrophone(figures))
        return false;
    if (!m_rig.startDesktopCapture(*m_castkit, m_shape.fps)) {
        figures.failure = "the desktop capture did not start";
        return false;
    }
    std::string application;
    std::string stream;
    splitUrl(url, application, stream);
    m_castkit->requestStartLiveResp(0, "", application, stream);
    return true;
}

bool CastkitSide::useMicrophone(SideFigures& figures)
{
    // A prompt microphone, as a headset's: a capture source over a line
    // that plays a tone at a sound card's pace. Made once for the rig.
    testsupport::PulseServer& pulse = m_rig.pulse();
    std::string sources;
    pulse.pactl("list short sources", &sources);
    // The server's own list tells whether the source is there already, so another side or a later
    // start on the same rig uses it again instead of loading a second one.
    if (sources.find(kMicrophone) == std::string::npos) {
        const testsupport::ToneSink line{"benchmicline", "BenchMicLine", 44100, 1, "mono", 660};
        // The order matters: the source's master is the line's monitor, which exists only once the
        // sink is loaded. The first step that fails ends the chain.
        if (!pulse.loadToneSink(line).ok() ||
            pulse.loadModule("module-remap-source", std::string("source_name=") + kMicrophone + " master=" +
                                                        line.name + ".monitor") < 0 ||
            !pulse.waitUntilSinksKeepPace({line.name})) {
            figures.failure = "the microphone could not be made: " + pulse.log();
            return false;
        }
    }
    // The current settings are read first and written back whole, so that only the microphone
    // changes.
    KxVelvane::LiveSettings settings;
    m_castkit->getConfig(settings);
    settings.micDeviceId = kxplat::utf8ToWide(kMicrophone);
    m_castkit->setConfig(settings);
    return true;
}

double CastkitSide::residentMiB() const
{
    return MemoryTrace::residentMiB(0);
}

void CastkitSide::askToStop(SideFigures& figures)
{
    if (!m_castkit)
        return;
    // The engines' threads end with the live.
    figures.threads = ThreadCpu::of(0, kGuiThread).since(m_threadsAtStart);
    m_castkit->stopLive();
}

void CastkitSide::finish(SideFigures& figures)
{
    if (!m_castkit)
        return;
    // The engines keep the counts of the live that stopped.
    figures.drops = m_castkit->frameDrops();
    figures.hasDrops = true;
    m_castkit->release();
    m_castkit = nullptr;
    // Read after the release, so that the tear-down is counted as the set-up is. The figure holds
    // all the CPU time of the process since start(), the bench's own work included.
    figures.cpuSeconds = processCpuSeconds() - m_cpuAtStart;
    figures.x264 = m_log->x264Settings();
    // Where the log had no such lines, the negative defaults pass into the figures unchanged.
    const CastkitLogTail::SoundDelay sound = m_log->soundDelay();
    figures.soundOutMedianMs = sound.medianMs;
    figures.soundOutMostMs = sound.mostMs;
    figures.mixDelayMs = sound.mixDelayMs;
    figures.mostMixDelayMs = sound.mostMixDelayMs;
}
