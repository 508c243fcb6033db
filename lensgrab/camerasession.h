#pragma once
// One opened camera: its format is set, its buffers prepared, and while it
// runs the newest sample is kept for whoever asks. Operations return 0 or an
// error code (an errno where the system gave one), which the engine logs.

#include "cameramode.h"

class KxByteArray;

namespace lensgrab {

class CameraSession {
public:
    virtual ~CameraSession() = default;

    // The device delivers `mode` exactly, or the call fails.
    virtual int setFormat(const CameraMode& mode) = 0;
    // Buffers for streaming at the format set.
    virtual int prepareStream() = 0;
    virtual int start() = 0;
    // Stops streaming; safe to call when not started.
    virtual void stop() = 0;
    // Copies the newest sample into `sample`, resized to the sample's bytes
    // plus `paddingBytes` zero bytes (decoders read a little past the end).
    // Returns the sample's byte count; 0 while no sample has arrived.
    virtual int copyLatestSample(KxByteArray& sample, int paddingBytes) = 0;
};

} // namespace lensgrab
