#pragma once
// The RTMP publisher's interface: one connection to a push address, fed with
// the AVC stream header, H.264 frames and AAC packets, plus a local FLV
// recording of the same packets, which takes every packet whether a
// connection is up or not. Each output writes the two streams in the order
// of their stamps: a packet waits for the other stream to reach its stamp
// (sound may come a second after its picture), up to a bound past which it
// goes out alone. Every call may come from the GUI, output or audio thread,
// concurrently; sending never waits for the network.

#include "sigslot.h"

#include <cstdint>
#include <string>

namespace KxVelvane {

// Record status values reported through sigRecordStatus; the desktop
// engine's tips know them by these numbers.
enum RecordStatus : int {
    RecordStarted = 0,
    RecordStopped = 1,      // stopped as asked: the file is closed and whole
    RecordWriteFailed = 2,  // a write failed; the file holds what came before, and its end
    RecordDiskFull = 3,     // the disk (or the quota) is full; likewise
    RecordOpenFailed = 4,   // the folder or the file could not be created
    // As 2 and 3, but the file's end (the FLV trailer, which holds its
    // duration) could not be written either: it plays up to the failure,
    // but players show it as lasting 0 s. A full disk usually ends so.
    RecordWriteFailedNoEnd = 5,
    RecordDiskFullNoEnd = 6,
};

class IPushlink {
public:
    // Emitted on the publisher's own threads.
    xsignals::signal<void()> sigLinkBroken;                              // once per connection
    xsignals::signal<void(int)> sigRecordStatus;                         // RecordStatus
    xsignals::signal<void(unsigned int, unsigned int)> sigDropFrames;    // dropped, total video frames
    xsignals::signal<void(unsigned int, unsigned int)> sigSocketBlockCalc; // slow writes, their total ms
    xsignals::signal<void(unsigned int)> sigBitrate;                     // kbit/s sent, once a second
    xsignals::signal<void(int)> sigRequestKeyFrame;                      // delay in ms
    xsignals::signal<void(int)> sigSocketBlockStatus;                    // 1 congested, 0 clear again

    // Slot 0. Callers release through release().
    virtual ~IPushlink() = default;
    // Slot 1: once, right after creation.
    virtual void init() = 0;
    // Slot 2: ends connection and recording and deletes the object.
    virtual void release() = 0;
    // Slot 3: publishes to url + "/" + code; true once the server accepted the
    // stream. Returns within the connect time-out, or at once when aborted
    // (setConnectAborted).
    virtual bool connect(const std::string& url, const std::string& code) = 0;
    // Slot 4.
    virtual void disconnect() = 0;
    // Slot 5: true while the connection takes the header and frames.
    virtual bool isReady() = 0;
    // Slot 6: AVCDecoderConfigurationRecord and stream parameters of the
    // frames sent after it; precedes the first video frame and may change
    // mid-stream. Each output (a connection, a recording) opens with the
    // header of its first frame, one that changes while it runs goes out in
    // front of the next frame, and the latest is kept for outputs to come.
    virtual void setAVConfigInfo(const std::string& avcHeader, int fps, int bitrateKbps, int width, int height) = 0;
    // Slot 7: NAL units each prefixed by a 4-byte big-endian length; ms stamps.
    // True when the connection took it (the recording takes it regardless).
    virtual bool sendVideoFrame(unsigned char* data, unsigned int length, unsigned int pts, unsigned int dts,
                                bool keyFrame, int priority, int reserved) = 0;
    // Slot 8: header = 0xAF 0x00 + AudioSpecificConfig, data = 0xAF 0x01 + one
    // raw AAC frame; pts in ms. True when the connection took it.
    virtual bool sendAudioFrame(const std::string& aacHeader, const char* data, unsigned int length,
                                unsigned int pts) = 0;
    // Slot 9: kept so the slots after it stay where callers expect them.
    virtual void reserved() {}
    // Slot 10: records into a new file named by date and time in `folder`.
    virtual void startRecord(const std::wstring& folder) = 0;
    // Slot 11.
    virtual void stopRecord() = 0;
    // Slot 12: declares the audio stream before its first packet, with its
    // header (0xAF 0x00 + AudioSpecificConfig): every output started from
    // now on names it in its stream header, however late its first packet
    // comes. An empty header declares none.
    virtual void setAudioConfigInfo(const std::string& aacHeader) = 0;
    // Video frames the links dropped from their queues since the publisher
    // was made (a link that fell behind drops the oldest), any thread.
    virtual uint64_t droppedVideoFrames() = 0;
    // Any thread: while set, connect() fails at once and one running on
    // another thread ends at once, leaving no link, so a stop never waits
    // for an ingest that does not answer. The thread that connects clears
    // it before each connect it means to make.
    virtual void setConnectAborted(bool aborted) = 0;
};

} // namespace KxVelvane

extern "C" {
using CreatePushlinkFunc = KxVelvane::IPushlink* (*)();
}
