/*
 * Notes each camera call in the journal and answers with fixed devices and sizes, without any
 * capture of its own. Starting a capture produces no pictures: they come from emitFrame, which
 * builds one and sends it through sigCameraFrame on the caller's thread.
 */
#include "fakelensgrab.h"

#include "fakeengines.h"
#include "fakejournal.h"
#include "unicode.h"

#include <cstring>

FakeLensgrab* FakeLensgrab::create()
{
    auto* engine = new FakeLensgrab;
    FakeEngines::instance().lensgrab = engine;
    FakeJournal::instance().add("lensgrab.create");
    return engine;
}

void FakeLensgrab::release()
{
    FakeJournal::instance().add("lensgrab.release");
    // Unregistered before the delete, so that a test reading the registry afterwards finds null
    // instead of a dead engine.
    FakeEngines::instance().lensgrab = nullptr;
    delete this;
}

bool FakeLensgrab::startCapture(const std::wstring& device, int srcWidth, int srcHeight, int outWidth,
                                int outHeight, int fps, bool manual)
{
    FakeJournal::instance().add(journalText("lensgrab.startCapture %s %dx%d %dx%d %d %d",
                                            kxplat::wideToUtf8(device).c_str(), srcWidth, srcHeight, outWidth,
                                            outHeight, fps, manual ? 1 : 0));
    // The outcome is the test's knob; the arguments influence nothing but the journal entry.
    return FakeEngines::instance().cameraStarts.load();
}

void FakeLensgrab::stopCapture()
{
    FakeJournal::instance().add("lensgrab.stopCapture");
}

bool FakeLensgrab::getVideoDevices(std::vector<std::wstring>& names)
{
    // Appends without clearing, so names already in the caller's list stay in front.
    names.push_back(L"Cam A");
    names.push_back(L"Cam B");
    return true;
}

void FakeLensgrab::getOutputSize(const std::wstring& device, std::vector<tagSIZE>& sizes)
{
    FakeJournal::instance().add("lensgrab.getOutputSize " + kxplat::wideToUtf8(device));
    tagSIZE size;
    // The same single size for whatever device is asked about, even an unknown one.
    size.cx = 640;
    size.cy = 480;
    sizes.push_back(size);
}

void FakeLensgrab::setOutputSize(int width, int height)
{
    FakeJournal::instance().add(journalText("lensgrab.setOutputSize %dx%d", width, height));
}

void FakeLensgrab::grabFrame()
{
    FakeJournal::instance().add("lensgrab.grabFrame");
}

void FakeLensgrab::setFps(int fps)
{
    FakeJournal::instance().add(journalText("lensgrab.setFps %d", fps));
}

void FakeLensgrab::pauseCapture()
{
    FakeJournal::instance().add("lensgrab.pauseCapture");
}

void FakeLensgrab::showPropertyPage()
{
    FakeJournal::instance().add("lensgrab.showPropertyPage");
}

void FakeLensgrab::emitFrame(int width, int height)
{
    KxVelvane::CameraFrameInfo frame;
    frame.size = static_cast<unsigned int>(width * height * 4);
    frame.width = width;
    frame.height = height;
    // A 12-byte prefix of size, width and height in host byte order, then four bytes per pixel. A
    // 2x2 picture has size 16 and a buffer of 28 bytes.
    frame.buffer.assign(12 + frame.size, '\x7f');
    std::memcpy(&frame.buffer[0], &frame.size, 4);
    std::memcpy(&frame.buffer[4], &frame.width, 4);
    std::memcpy(&frame.buffer[8], &frame.height, 4);
    // Taken after assign, which may move the storage. It points into this local frame's buffer, so
    // it holds only until emitFrame returns.
    frame.data = reinterpret_cast<unsigned char*>(&frame.buffer[12]);
    sigCameraFrame.emit(frame);
}
