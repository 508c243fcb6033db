#pragma once
// Everything a desktop live needs, started for a test on loopback: a
// private X display with a window showing a moving pattern, a private
// PulseAudio whose default sink plays a tone, a local RTMP server that
// records, and the product's libraries installed in a folder of their own
// with the desktop capture engine that can be told which window to capture.

#include "icastkit.h"
#include "installcopy.h"
#include "nginxrtmp.h"
#include "pulseserver.h"
#include "tempdir.h"
#include "x11patternwindow.h"
#include "xvfbserver.h"

#include <memory>
#include <string>

class DesktopLiveRig {
public:
    // A sink with a 1 kHz tone and nothing else keeping its pace, as a
    // virtual sink is: it renders in steps of up to 2 s unless a client asks
    // for less.
    static constexpr const char* kVirtualSink = "desk";
    // The virtual sink has just begun one of its steps: more than 1.5 s of it
    // is rendered ahead. False when that was not seen within timeoutMs.
    bool waitForVirtualSinkStep(int timeoutMs = 5000);

    // The pattern window covers (0, 0) to width x height.
    DesktopLiveRig(int width, int height);
    ~DesktopLiveRig();
    DesktopLiveRig(const DesktopLiveRig&) = delete;
    DesktopLiveRig& operator=(const DesktopLiveRig&) = delete;

    // Empty when everything runs, else what did not start.
    const std::string& failure() const { return m_failure; }

    testsupport::XvfbServer& xvfb() { return m_xvfb; }
    testsupport::PulseServer& pulse() { return *m_pulse; }
    testsupport::NginxRtmpServer& rtmp() { return *m_rtmp; }
    testsupport::X11PatternWindow& window() { return *m_window; }
    const std::string& installFolder() const { return m_install.folder(); }

    // Replaces the pattern window by one of that size at (0, 0).
    bool showPattern(int width, int height);
    // createCastkit of the installed libcastkit.so.
    KxVelvane::ICastkit* createFacade();
    // Stops the live the facade may still run, handles what it posted and
    // releases it: a failed case leaves nothing of its live behind for the
    // next one, nor waiting in the event queue. Null afterwards.
    static void releaseFacade(KxVelvane::ICastkit*& castkit);
    // The settings of a live at that picture size (videoRatio), frame rate
    // and bitrate; system sound of the default device, no microphone.
    static void configure(KxVelvane::ICastkit& castkit, int videoRatio, int fps, int bitrateKbps);
    // The application's desktop start, then the anchor's choice of the
    // pattern window. True when the capture runs.
    bool startDesktopCapture(KxVelvane::ICastkit& castkit, int fps);
    // The same for a facade of the libraries installed in `installFolder`,
    // in another process than the rig's: the anchor chooses `window`.
    static bool startDesktopCapture(KxVelvane::ICastkit& castkit, int fps, const std::string& installFolder,
                                    unsigned long window);
    // createCastkit of libcastkit.so in `installFolder`, loaded for the
    // process; null, with the reason in `failure`, when it cannot be had.
    static CreateCastkitFunc loadFacade(const std::string& installFolder, std::string& failure);
    // The desktop toolbar's record button: the local recording starts, or
    // the anchor confirms its stop. False when the engine has no such button.
    bool pressRecord(bool start);
    // The status tip the anchor sees now; empty when none shows.
    struct StatusTip {
        std::string text;
        bool warning = false;
    };
    StatusTip statusTip() const;
    // The toolbar or the recording indicator shows a recording.
    bool showsRecording() const { return m_showsRecording && m_showsRecording(); }

private:
    void movePointerAway();
    bool install();

    std::string m_failure;
    testsupport::TempDir m_work;
    testsupport::XvfbServer m_xvfb;
    std::unique_ptr<testsupport::ScopedEnv> m_displayEnv;
    std::unique_ptr<testsupport::PulseServer> m_pulse;
    std::unique_ptr<testsupport::NginxRtmpServer> m_rtmp;
    std::unique_ptr<testsupport::X11PatternWindow> m_window;
    testsupport::InstallCopy m_install;
    CreateCastkitFunc m_createCastkit = nullptr;
    bool (*m_chooseWindow)(unsigned long) = nullptr;
    void (*m_pressRecord)(bool) = nullptr;
    bool (*m_statusTip)(std::string*, bool*) = nullptr;
    bool (*m_showsRecording)() = nullptr;
};
