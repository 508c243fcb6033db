#pragma once
// Records and codes that cross the broadcast facade.

#include <cstdint>
#include <string>

namespace KxVelvane {

// The broadcast settings as the application reads and changes them.
struct LiveSettings {
    int videoBitrate = 0;  // kbit/s
    int videoFps = 0;
    int videoRatio = 0;  // 0..3: 640x360, 1024x576, 1280x720, 1920x1080
    std::wstring recordSaveFolder;
    std::wstring systemDeviceId;
    std::wstring micDeviceId;
    int noiseThreshold = 0;
};

// The platform's verdict on a live's title and game: the application hands
// it to the facade (ICastkit::setLiveInfoResult), which passes it on to the
// desktop engine's start-live settings window (IScreengrab::onSetLiveInfoResult).
enum LiveInfoResult : int {
    LiveInfoAccepted = 0,
    LiveInfoIllegalWord = 1, // the title holds a filtered word
    LiveInfoFailed = 2,      // the live information could not be set
};

// The result of a live's start that the facade keeps and hands to the
// desktop engine (IScreengrab::onStartLiveResult): the application's answer
// (ICastkit::requestStartLiveResp, any other code is a refusal), or the
// facade's own.
enum StartLiveResult : int {
    StartLiveSucceeded = 0,
    StartLiveRefused = 1,      // the application's code for a start the platform refused
    StartLiveNoResult = 65535, // no start has been answered yet
    StartLiveGivenUp = 65537,  // the link was lost and could not be made again
};

// Where the frames of the current or last live were dropped on their way,
// each counted by its engine since it started for that live.
struct FrameDrops {
    uint64_t capture = 0;  // capture cycles that copied nothing (no free buffer, schedule behind)
    uint64_t canvas = 0;   // desktop frames the scene had no free canvas for
    uint64_t encoder = 0;  // composed frames the encoder could not encode
    uint64_t link = 0;     // encoded frames the publisher's link dropped from its queue
};

enum UPLOAD_SPEED_TEST_STATUS {
    UPLOAD_SPEED_TEST_STARTED = 0,   // speed 0
    UPLOAD_SPEED_TEST_FINISHED = 1,  // speed in bytes per second
};

} // namespace KxVelvane
