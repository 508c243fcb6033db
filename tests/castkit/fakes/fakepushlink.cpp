/*
 * Plays the publisher's side of a live: connect settles whether it is ready, and frames are
 * refused until then. Each accepted video frame is checked against the header last given to
 * setAVConfigInfo, by comparing the size the frame carries with the size FakeEngines knows for
 * that header. Connection state and the abort flag are guarded by m_lock, with a condition
 * variable for a connect that hangs.
 */
#include "fakepushlink.h"

#include "fakeavcpress.h"
#include "fakeengines.h"
#include "fakejournal.h"
#include "unicode.h"

FakePushlink* FakePushlink::create()
{
    auto* engine = new FakePushlink;
    FakeEngines::instance().pushlink = engine;
    FakeJournal::instance().add("pushlink.create");
    return engine;
}

void FakePushlink::init()
{
    FakeJournal::instance().add("pushlink.init");
}

void FakePushlink::release()
{
    FakeJournal::instance().add("pushlink.release");
    FakeEngines::instance().pushlink = nullptr;
    delete this;
}

bool FakePushlink::connect(const std::string& url, const std::string& code)
{
    // Noted before the wait below, so a test can see that a hanging connect has begun.
    FakeJournal::instance().add(journalText("pushlink.connect %s %s", url.c_str(), code.c_str()));
    std::unique_lock<std::mutex> guard(m_lock);
    m_connecting = true;
    if (FakeEngines::instance().pushlinkConnectHangs.load())
        m_abortChanged.wait(guard, [this] { return m_connectAborted; });
    m_connecting = false;
    // Holds without the hang knob too: the flag is not reset here, so connects keep failing until
    // setConnectAborted(false).
    if (m_connectAborted) {
        FakeJournal::instance().add("pushlink.connect aborted");
        return false;
    }
    m_connected = FakeEngines::instance().pushlinkConnects.load();
    // With pushlinkReadyAtConnect off, connect still returns true but frames are refused.
    m_ready = m_connected && FakeEngines::instance().pushlinkReadyAtConnect.load();
    return m_connected;
}

void FakePushlink::setConnectAborted(bool aborted)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_connectAborted = aborted;
    m_abortChanged.notify_all();
}

void FakePushlink::disconnect()
{
    FakeJournal::instance().add("pushlink.disconnect");
    std::lock_guard<std::mutex> guard(m_lock);
    m_connected = false;
    m_ready = false;
}

void FakePushlink::setAVConfigInfo(const std::string& avcHeader, int fps, int bitrateKbps, int width, int height)
{
    FakeJournal::instance().add(journalText("pushlink.setAVConfigInfo %dx%d %d %d", width, height, fps, bitrateKbps));
    std::lock_guard<std::mutex> guard(m_lock);
    // Frames sent from here on are judged against this header, so it must arrive before the first
    // frame of a new size.
    m_header = avcHeader;
}

bool FakePushlink::sendVideoFrame(unsigned char* data, unsigned int length, unsigned int, unsigned int, bool, int,
                                  int)
{
    int width = 0;
    int height = 0;
    const bool known = fakeFrameSize(data, length, width, height);
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_ready)
        return false;
    ++m_videoFrames;
    // A 1280x720 frame after the 640x360 header is counted as misplaced yet still accepted, so the
    // mismatch shows in the counter and not in the result.
    if (!known || m_header.empty() || FakeEngines::instance().sizeOfHeader(m_header) != std::make_pair(width, height))
        ++m_misplacedFrames;
    return true;
}

bool FakePushlink::sendAudioFrame(const std::string& aacHeader, const char* data, unsigned int length, unsigned int)
{
    // Sound is taken only with a header of exactly four bytes and a non-empty payload; refused
    // frames are not counted.
    if (!m_ready || aacHeader.size() != 4 || !data || length == 0)
        return false;
    ++m_audioFrames;
    return true;
}

void FakePushlink::startRecord(const std::wstring& folder)
{
    FakeJournal::instance().add("pushlink.startRecord " + kxplat::wideToUtf8(folder));
}

void FakePushlink::stopRecord()
{
    FakeJournal::instance().add("pushlink.stopRecord");
}

void FakePushlink::setAudioConfigInfo(const std::string& aacHeader)
{
    // Just the header's length is noted; sendAudioFrame gets its own header with each call.
    FakeJournal::instance().add(journalText("pushlink.setAudioConfigInfo %zu bytes", aacHeader.size()));
}
