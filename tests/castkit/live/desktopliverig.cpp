/*
 * Builds a private desktop for end-to-end live tests and drives the real facade on it. The
 * constructor starts an X server, a sound server and an RTMP server, opens a pattern window, and
 * installs and loads the libraries; the first step that fails leaves its reason in m_failure and
 * ends the setup. createFacade then makes a facade and looks up the test exports of its capture
 * engine, which startDesktopCapture, pressRecord and statusTip call. releaseFacade takes the
 * facade down in the order its queued events need.
 */
#include "desktopliverig.h"

#include "paths.h"
#include "polluntil.h"

#include <QCoreApplication>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdlib>

namespace {

// The product libraries a live loads (the runtime and the engines); the
// desktop capture engine comes from the test library instead.
const char* const kProductLibraries[] = {"toolbelt", "toolbeltwindows", "wirekit", "viewkit", "castkit", "soundgrab",
                                         "avcpress", "pushlink", "lensgrab", "scenemix"};
// Installed under the file name of the screengrab library, so the facade loads it as its ordinary
// capture engine.
const char* const kCaptureEngine = "libcastkit_screengrab_chooser.so";

// A 440 Hz tone in the default sink.
const testsupport::ToneSink kSpeakers{"speakers", "Speakers"};

} // namespace

DesktopLiveRig::DesktopLiveRig(int width, int height)
{
    if (!m_xvfb.isRunning()) {
        m_failure = "Xvfb did not start";
        return;
    }
    // Set before the sound server starts and the libraries load, so whatever opens the default
    // display reaches this X server.
    m_displayEnv = std::make_unique<testsupport::ScopedEnv>("DISPLAY", m_xvfb.display());
    m_pulse = std::make_unique<testsupport::PulseServer>(testsupport::PulseServer::toneSinksScript({kSpeakers}));
    if (!m_pulse->isRunning()) {
        m_failure = "PulseAudio did not start: " + m_pulse->log();
        return;
    }
    m_rtmp = std::make_unique<testsupport::NginxRtmpServer>(m_work.file("nginx"));
    if (!m_rtmp->start()) {
        m_failure = "nginx did not start: " + m_rtmp->errorLog();
        return;
    }
    if (!showPattern(width, height))
        return;
    movePointerAway();
    if (!install())
        return;
    if (!m_pulse->waitUntilSinksKeepPace()) {
        m_failure = "the sound server's sinks did not settle: " + m_pulse->log();
        return;
    }
    // After the wait: this sink keeps pace only while a client asks it to.
    if (m_pulse->loadModule("module-null-sink", std::string("sink_name=") + kVirtualSink) < 0 ||
        m_pulse->loadModule("module-sine", std::string("sink=") + kVirtualSink + " frequency=1000") < 0)
        m_failure = "the virtual sink could not be made: " + m_pulse->log();
}

DesktopLiveRig::~DesktopLiveRig() = default;  // the libraries stay loaded for the process

bool DesktopLiveRig::waitForVirtualSinkStep(int timeoutMs)
{
    // In microseconds, so 1.5 seconds.
    constexpr long kJustBegunUs = 1500000;
    // The newline ends the match, so a sink whose name merely begins with this one is not taken
    // for it.
    const std::string name = std::string("Name: ") + kVirtualSink + "\n";
    return testsupport::pollUntil(
        [&] {
            std::string sinks;
            // A failed pactl counts as not yet, and the poll goes on until the timeout.
            if (m_pulse->pactl("list sinks", &sinks) != 0)
                return false;
            const size_t sink = sinks.find(name);
            const size_t latency = sink == std::string::npos ? sink : sinks.find("Latency: ", sink);
            // Skips the 9 characters of "Latency: " and reads the digits up to the unit: "Latency:
            // 1800000 usec" gives 1800000, which is above the limit and ends the wait.
            return latency != std::string::npos && std::atol(sinks.c_str() + latency + 9) > kJustBegunUs;
        },
        timeoutMs);
}

bool DesktopLiveRig::showPattern(int width, int height)
{
    // The old window goes before the new one opens, so two patterns are not on the screen
    // together. A capture started earlier was given the old window's id.
    m_window.reset();
    testsupport::X11PatternWindow::Geometry where;
    where.width = width;
    where.height = height;
    m_window = std::make_unique<testsupport::X11PatternWindow>(m_xvfb.display(), where);
    if (!m_window->isOpen()) {
        m_failure = "the pattern window could not be made";
        return false;
    }
    return true;
}

void DesktopLiveRig::movePointerAway()
{
    // The captured picture shows the cursor: it goes to the screen's last
    // pixel, outside a window smaller than the screen.
    if (Display* x = XOpenDisplay(m_xvfb.display().c_str())) {
        const int screen = DefaultScreen(x);
        // Coordinates start at 0, so on a 1920x1080 screen the pointer goes to 1919, 1079.
        XWarpPointer(x, 0, DefaultRootWindow(x), 0, 0, 0, 0, DisplayWidth(x, screen) - 1,
                     DisplayHeight(x, screen) - 1);
        // Waits until the server has handled the warp, so the pointer has moved before the
        // connection closes.
        XSync(x, False);
        XCloseDisplay(x);
    }
}

bool DesktopLiveRig::install()
{
    for (const char* name : kProductLibraries) {
        if (!m_install.addProductFile(kxplat::libraryFileName(name))) {
            m_failure = "missing product library " + kxplat::libraryFileName(name);
            return false;
        }
    }
    if (!m_install.addTestFile(kCaptureEngine, kxplat::libraryFileName("screengrab"))) {
        m_failure = std::string("missing ") + kCaptureEngine;
        return false;
    }
    m_createCastkit = loadFacade(m_install.folder(), m_failure);
    return m_createCastkit != nullptr;
}

CreateCastkitFunc DesktopLiveRig::loadFacade(const std::string& installFolder, std::string& failure)
{
    const std::string path = installFolder + "/" + kxplat::libraryFileName("castkit");
    // RTLD_NOW makes an unresolved symbol fail here, with its reason in dlerror, instead of at a
    // later call. The handle is not closed, so the returned function stays valid.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        failure = ::dlerror();
        return nullptr;
    }
    auto create = reinterpret_cast<CreateCastkitFunc>(::dlsym(library, "createCastkit"));
    if (!create)
        failure = "no createCastkit";
    return create;
}

KxVelvane::ICastkit* DesktopLiveRig::createFacade()
{
    KxVelvane::ICastkit* castkit = m_createCastkit ? m_createCastkit() : nullptr;
    // The facade loaded the capture engine (again): find its choice export there.
    m_chooseWindow = nullptr;
    // The pointers are cleared before the lookup, so a failed creation or a missing export leaves
    // null and not an address in an earlier engine.
    m_pressRecord = nullptr;
    m_statusTip = nullptr;
    m_showsRecording = nullptr;
    if (castkit) {
        // RTLD_NOLOAD gives a handle only if the library is already loaded, so the exports belong
        // to the engine the facade uses and not to a second copy. The dlclose below drops just
        // this reference; the pointers stay good while something else keeps the engine loaded.
        void* engine = ::dlopen(m_install.file(kxplat::libraryFileName("screengrab")).c_str(),
                                RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (engine) {
            m_chooseWindow = reinterpret_cast<bool (*)(unsigned long)>(::dlsym(engine, "castkitTestChooseWindow"));
            m_pressRecord = reinterpret_cast<void (*)(bool)>(::dlsym(engine, "castkitTestPressRecord"));
            m_statusTip = reinterpret_cast<bool (*)(std::string*, bool*)>(::dlsym(engine, "castkitTestStatusTip"));
            m_showsRecording = reinterpret_cast<bool (*)()>(::dlsym(engine, "castkitTestShowsRecording"));
            ::dlclose(engine);
        }
    }
    return castkit;
}

// Takes the caller's pointer by reference and sets it to null, so a second call does nothing.
void DesktopLiveRig::releaseFacade(KxVelvane::ICastkit*& castkit)
{
    if (!castkit)
        return;
    castkit->stopLive();
    // Events queued by stopLive are delivered while the facade still exists.
    QCoreApplication::sendPostedEvents();
    castkit->release();
    castkit = nullptr;
    // Objects handed to deleteLater normally wait for an event loop; asking for DeferredDelete by
    // name destroys them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DesktopLiveRig::configure(KxVelvane::ICastkit& castkit, int videoRatio, int fps, int bitrateKbps)
{
    KxVelvane::LiveSettings settings;
    // Read first, so settings not changed below keep their values.
    castkit.getConfig(settings);
    settings.videoRatio = videoRatio;
    settings.videoFps = fps;
    settings.videoBitrate = bitrateKbps;
    settings.systemDeviceId = L"Default";
    settings.micDeviceId = L"Disable";
    castkit.setConfig(settings);
}

namespace {

void startDesktop(KxVelvane::ICastkit& castkit, int fps)
{
    KxVelvane::DesktopStartInfo info;
    info.userId = 1;
    info.fps = fps;
    info.games = {{0, L"others"}};
    castkit.startDesktopCapture(info);
}

} // namespace

// The desktop capture is started before the window is chosen, and it is started even if the choice
// export is missing; the result is then false. Otherwise it tells whether the capture runs.
bool DesktopLiveRig::startDesktopCapture(KxVelvane::ICastkit& castkit, int fps)
{
    startDesktop(castkit, fps);
    return m_chooseWindow && m_chooseWindow(m_window->windowId());
}

// For a facade loaded from another folder: it looks the export up there and uses none of the rig's
// own pointers or its window.
bool DesktopLiveRig::startDesktopCapture(KxVelvane::ICastkit& castkit, int fps, const std::string& installFolder,
                                         unsigned long window)
{
    startDesktop(castkit, fps);
    // The facade has loaded the capture engine: its choice export is there.
    const std::string path = installFolder + "/" + kxplat::libraryFileName("screengrab");
    void* engine = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!engine)
        return false;
    auto choose = reinterpret_cast<bool (*)(unsigned long)>(::dlsym(engine, "castkitTestChooseWindow"));
    // Called before the dlclose, while this handle still holds the library.
    const bool chosen = choose && choose(window);
    ::dlclose(engine);
    return chosen;
}

DesktopLiveRig::StatusTip DesktopLiveRig::statusTip() const
{
    StatusTip tip;
    // The export leaves its outputs alone when no tip shows, so the result is a default StatusTip.
    // A missing export gives the same.
    if (m_statusTip && !m_statusTip(&tip.text, &tip.warning))
        tip = StatusTip{};
    return tip;
}

bool DesktopLiveRig::pressRecord(bool start)
{
    if (!m_pressRecord)
        return false;
    m_pressRecord(start);
    // True means the press was passed on, not that a recording started or stopped.
    return true;
}
