/*
 * Writes the facade's calls to FakeJournal and, apart from them, sends synthetic video frames from
 * a thread. startCapture is noted but sends nothing: frames flow from startFrames until
 * stopFrames, stopCapture or the destructor ends them. m_stop is the flag the controlling thread
 * sets and sendFrames checks before each frame, and the join in stopFrames makes the end certain.
 */
#include "fakescreengrab.h"

#include "fakeengines.h"
#include "fakejournal.h"

#include <chrono>
#include <cstring>
#include <memory>

FakeScreengrab* FakeScreengrab::create()
{
    auto* engine = new FakeScreengrab;
    FakeEngines::instance().screengrab = engine;
    FakeJournal::instance().add("screengrab.create");
    return engine;
}

FakeScreengrab::~FakeScreengrab()
{
    // Destroying a std::thread that is still joinable would terminate the process.
    stopFrames();
}

void FakeScreengrab::startCapture(const KxVelvane::DesktopStartInfo& info)
{
    FakeJournal::instance().add(
        journalText("screengrab.startCapture %d %d %zu", info.userId, info.fps, info.games.size()));
}

void FakeScreengrab::stopCapture()
{
    FakeJournal::instance().add("screengrab.stopCapture");
    // Joins the send thread, so no frame is emitted once stopCapture has returned.
    stopFrames();
}

void FakeScreengrab::release()
{
    FakeJournal::instance().add("screengrab.release");
    FakeEngines::instance().screengrab = nullptr;
    delete this;
}

void FakeScreengrab::onStartLiveResult(int code, const std::string& message)
{
    FakeJournal::instance().add(journalText("screengrab.onStartLiveResult %d %s", code, message.c_str()));
}

void FakeScreengrab::setVideoFps(int fps)
{
    FakeJournal::instance().add(journalText("screengrab.setVideoFps %d", fps));
}

void FakeScreengrab::onLocalRecordResult(int code)
{
    FakeJournal::instance().add(journalText("screengrab.onLocalRecordResult %d", code));
}

void FakeScreengrab::setUploadBitrate(unsigned int kbps)
{
    FakeJournal::instance().add(journalText("screengrab.setUploadBitrate %u", kbps));
}

void FakeScreengrab::setNetworkTooSlow(int blocked)
{
    FakeJournal::instance().add(journalText("screengrab.setNetworkTooSlow %d", blocked));
}

void FakeScreengrab::setSettingWindowShown(bool shown)
{
    FakeJournal::instance().add(journalText("screengrab.setSettingWindowShown %d", shown ? 1 : 0));
}

void FakeScreengrab::setPreviewWindowShown(bool shown)
{
    FakeJournal::instance().add(journalText("screengrab.setPreviewWindowShown %d", shown ? 1 : 0));
}

void FakeScreengrab::setGiftWindowShown(bool shown)
{
    FakeJournal::instance().add(journalText("screengrab.setGiftWindowShown %d", shown ? 1 : 0));
}

void FakeScreengrab::setChatWindowShown(bool shown)
{
    FakeJournal::instance().add(journalText("screengrab.setChatWindowShown %d", shown ? 1 : 0));
}

void FakeScreengrab::setViewerCount(int count)
{
    FakeJournal::instance().add(journalText("screengrab.setViewerCount %d", count));
}

void FakeScreengrab::setCameraOpened(bool opened)
{
    FakeJournal::instance().add(journalText("screengrab.setCameraOpened %d", opened ? 1 : 0));
}

void FakeScreengrab::onSetLiveInfoResult(int code)
{
    FakeJournal::instance().add(journalText("screengrab.onSetLiveInfoResult %d", code));
}

void FakeScreengrab::startFrames(int width, int height, int fps)
{
    // The old thread must be joined first: assigning to a joinable std::thread terminates the
    // process, and clearing m_stop too early could let the old loop run on.
    stopFrames();
    m_stop = false;
    m_sender = std::thread(&FakeScreengrab::sendFrames, this, width, height, fps);
}

void FakeScreengrab::stopFrames()
{
    // Calling this with no thread running is harmless, since joinable is then false. It must not
    // be called on the send thread, for instance from a slot of sigVideoFrame, because a thread
    // cannot join itself.
    m_stop = true;
    if (m_sender.joinable())
        m_sender.join();
}

void FakeScreengrab::sendFrames(int width, int height, int fps)
{
    using Clock = std::chrono::steady_clock;
    // fps must be above zero. The division drops the remainder: 30 gives 33333 microseconds.
    const auto period = std::chrono::microseconds(1000000 / fps);
    const auto start = Clock::now();
    const size_t bytes = size_t(width) * height * 4;
    for (int index = 0; !m_stop; ++index) {
        std::unique_ptr<unsigned char[]> pixels(new unsigned char[bytes]);
        // Every byte of a frame holds the low 8 bits of its index, so successive frames differ and
        // frame 256 looks like frame 0.
        std::memset(pixels.get(), index & 0xFF, bytes);
        KxVelvane::videoFrameInfo frame;
        frame.data = pixels.get();
        frame.size = static_cast<uint32_t>(bytes);
        frame.width = width;
        frame.height = height;
        // Milliseconds of the steady clock, not the time of day.
        frame.timestampMs = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
        sigVideoFrame.emit(frame);
        // Lent for the call only.
        std::memset(pixels.get(), 0xDD, bytes);
        pixels.reset();
        // Raised after the signal call returned, so framesSent counts frames the receivers have
        // finished with.
        ++m_framesSent;
        // The deadline is counted from the start, so delays do not add up: at 30 fps the frame
        // with index 2 is followed by a wait until 99999 microseconds. After a slow receiver the
        // deadline may have passed, and the next frame follows at once.
        std::this_thread::sleep_until(start + period * (index + 1));
    }
}
