#pragma once
// What the composition layers hear from the engine and ask of it. The frame
// signals are emitted on capture threads: desktop frames on the desktop
// capture's send thread (the composition first, then the game layers),
// camera frames and the camera's open state on the multimedia timer thread
// (every camera layer). The camera requests are made on the GUI thread.

#include "cameraparam.h"
#include "sigslot.h"

class LayerFeeds {
public:
    // (data, size, width, height, time stamp in ms): a lent 32-bit frame.
    using FrameSignal = xsignals::signal<void(const char*, unsigned, int, int, unsigned long)>;

    FrameSignal sigDesktopFrame;
    FrameSignal sigCameraFrame;
    xsignals::signal<void(bool)> sigCameraStatus;

    // Asks the camera engine to capture `param.device` at the source size
    // and to deliver frames of the display size.
    virtual void requestStartCamera(const CameraParam& param, int sourceWidth, int sourceHeight, int displayWidth,
                                    int displayHeight, bool manual) = 0;
    virtual void requestStopCamera() = 0;

protected:
    LayerFeeds() = default;
    ~LayerFeeds() = default;
    LayerFeeds(const LayerFeeds&) = delete;
    LayerFeeds& operator=(const LayerFeeds&) = delete;
};
