#pragma once
// The desktop capture engine's interface: a screen region or a followed
// window captured at a fixed frame rate, and the desktop-live mode whose
// windows turn the anchor's clicks into the request signals below.
//
// Every operation is called on the GUI thread and returns at once, except
// stopCapture and release, which wait for the capture threads to end. Every
// signal is emitted on the GUI thread except sigVideoFrame, which comes from
// the engine's send thread; its receivers must never wait for the GUI thread.

#include "castkittypes.h"
#include "framelease.h"
#include "sigslot.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace KxVelvane {

// One captured desktop frame, lent for the duration of the signal call: once
// the call returns the buffer is reused, unless a receiver kept it through
// its lease. A receiver copies what it keeps otherwise.
struct videoFrameInfo {
    // width × height pixels of 32 bits in B, G, R, X byte order, rows
    // top-down, each row directly after the previous one.
    unsigned char* data = nullptr;
    uint32_t size = 0;  // bytes at data: width × height × 4
    int32_t width = 0;  // always even
    int32_t height = 0; // always even
    // When the copy was due on the capture's schedule, on pubfunc::getQPCTimeMS's
    // clock (that of the audio packets' stamps), in 64 bits so that it never
    // wraps: a copy made late keeps its period's time, so frames stay one
    // period apart.
    uint64_t timestampMs = 0;
    // Lets one receiver keep the frame past the call (null: it cannot be kept).
    FrameLease* lease = nullptr;
};

struct GameItem {
    int id = 0;
    std::wstring name;
};

// What the application hands, through the broadcast facade, to startCapture.
struct DesktopStartInfo {
    int userId = 0;            // the logged-in anchor
    int fps = 25;              // capture frame rate
    std::vector<GameItem> games; // in display order
};

class IScreengrab {
public:
    xsignals::signal<void(const videoFrameInfo&)> sigVideoFrame;
    xsignals::signal<void(const QString& title, unsigned int gameId)> sigRequestSetLiveInfo;
    xsignals::signal<void()> sigRequestStartLive;
    xsignals::signal<void()> sigRequestStopLive;
    xsignals::signal<void()> sigStartLocalRecord;
    xsignals::signal<void()> sigStopLocalRecord;
    xsignals::signal<void(QRect)> sigRegionRectChanged;
    xsignals::signal<void(bool shown, QRect box)> sigSettingWindowToggled;
    xsignals::signal<void(bool shown, QRect box)> sigPreviewWindowToggled;
    xsignals::signal<void(bool shown, QRect box)> sigGiftWindowToggled;
    xsignals::signal<void(bool shown, QRect box)> sigChatWindowToggled;
    xsignals::signal<void(bool on)> sigCameraToggled;
    // Never emitted; it exists for the facade's connection.
    xsignals::signal<void(const std::string& taskId, const std::wstring& text)> sigCheckFilterWord;
    xsignals::signal<void()> sigSetLiveInfoCancel;
    xsignals::signal<void()> sigDesktopCaptureStarted;

    virtual ~IScreengrab() = default;

    virtual void startCapture(const DesktopStartInfo& info) = 0;
    virtual void stopCapture() = 0;
    virtual bool isLiving() = 0;
    // Deletes the engine; the next factory call makes a fresh one.
    virtual void release() = 0;
    // code StartLiveSucceeded: the broadcast runs; any other
    // (StartLiveResult, or the platform's refusal): it failed with message.
    virtual void onStartLiveResult(int code, const std::string& message) = 0;
    virtual void setVideoFps(int fps) = 0;
    // code: a RecordStatus (ipushlink.h).
    virtual void onLocalRecordResult(int code) = 0;
    virtual void setUploadBitrate(unsigned int kbps) = 0;
    virtual void setNetworkTooSlow(int blocked) = 0;
    virtual void setSettingWindowShown(bool shown) = 0;
    virtual void setPreviewWindowShown(bool shown) = 0;
    virtual void setGiftWindowShown(bool shown) = 0;
    virtual void setChatWindowShown(bool shown) = 0;
    virtual void setViewerCount(int count) = 0;
    virtual void setCameraOpened(bool opened) = 0;
    // code: a LiveInfoResult.
    virtual void onSetLiveInfoResult(int code) = 0;
    // Frames the capture dropped since it last started (cycles that copied
    // nothing: no free buffer, or the schedule behind), kept after it stops.
    virtual uint64_t droppedFrames() = 0;
};

} // namespace KxVelvane

extern "C" {
// The export "createScreengrab": the one shared engine, made on first call.
using CreateScreengrabFunc = KxVelvane::IScreengrab* (*)();
}
