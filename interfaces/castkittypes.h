#pragma once
// Records and codes that cross the broadcast facade.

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

enum UPLOAD_SPEED_TEST_STATUS {
    UPLOAD_SPEED_TEST_STARTED = 0,   // speed 0
    UPLOAD_SPEED_TEST_FINISHED = 1,  // speed in bytes per second
};

} // namespace KxVelvane
