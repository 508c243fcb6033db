/*
 * Notes the audio calls in FakeJournal, answers with a fixed stream header while capturing, and
 * emits one packet when a test calls emitPacket. startCapture and stopCapture switch m_capturing,
 * which decides whether streamHeader returns the header or an empty string. prepareCapture leaves
 * that flag alone, so it does not make the header available.
 */
#include "fakesoundgrab.h"

#include "fakeengines.h"
#include "fakejournal.h"
#include "unicode.h"

#include <cstdlib>
#include <new>
#include <vector>

FakeSoundgrab* FakeSoundgrab::create()
{
    auto* engine = new FakeSoundgrab;
    FakeEngines::instance().soundgrab = engine;
    FakeJournal::instance().add("soundgrab.create");
    return engine;
}

void FakeSoundgrab::startCapture(const std::wstring& systemDeviceId, const std::wstring& micDeviceId,
                                 int noiseGateValue)
{
    // The converted strings are temporaries that live to the end of this statement, so their c_str
    // pointers hold while journalText formats them.
    FakeJournal::instance().add(journalText("soundgrab.startCapture %s %s %d",
                                            kxplat::wideToUtf8(systemDeviceId).c_str(),
                                            kxplat::wideToUtf8(micDeviceId).c_str(), noiseGateValue));
    m_capturing = true;
}

void FakeSoundgrab::prepareCapture(const std::wstring& systemDeviceId, const std::wstring& micDeviceId)
{
    FakeJournal::instance().add(journalText("soundgrab.prepareCapture %s %s",
                                            kxplat::wideToUtf8(systemDeviceId).c_str(),
                                            kxplat::wideToUtf8(micDeviceId).c_str()));
}

void FakeSoundgrab::stopCapture()
{
    FakeJournal::instance().add("soundgrab.stopCapture");
    m_capturing = false;
}

namespace {

// Shared by streamHeader and emitPacket, so both give the same bytes.
const std::vector<char> kHeader = {char(0xAF), 0x00, 0x12, 0x10};

} // namespace

std::string FakeSoundgrab::streamHeader()
{
    // Built from a range because the second byte is zero: a string made from a plain char pointer
    // would end after one byte instead of four.
    return m_capturing ? std::string(kHeader.begin(), kHeader.end()) : std::string();
}

void FakeSoundgrab::getAudioDevices(KxVelvane::AudioDeviceList& list, int flow, bool activeOnly, bool addDisable)
{
    FakeJournal::instance().add(journalText("soundgrab.getAudioDevices %d %d %d", flow, activeOnly ? 1 : 0,
                                            addDisable ? 1 : 0));
    // Appends one device and keeps those already listed: with count 2 it allocates room for 3,
    // moves items 0 and 1, and builds the new one at index 2. The block comes from malloc because
    // the list's storage is given back with free. realloc would not do, as it copies bytes without
    // running the items' move constructors. An empty list with null items works too, since free
    // accepts null.
    auto* items = static_cast<KxVelvane::AudioDeviceItem*>(std::malloc((list.count + 1) * sizeof(KxVelvane::AudioDeviceItem)));
    for (unsigned i = 0; i < list.count; ++i) {
        new (&items[i]) KxVelvane::AudioDeviceItem(std::move(list.items[i]));
        list.items[i].~AudioDeviceItem();
    }
    new (&items[list.count]) KxVelvane::AudioDeviceItem{L"fake-device", L"Fake device"};
    std::free(list.items);
    list.items = items;
    ++list.count;
}

void FakeSoundgrab::setMicVolume(float percent)
{
    // Rounded to a whole number in the journal: 49.6 is noted as 50.
    FakeJournal::instance().add(journalText("soundgrab.setMicVolume %.0f", percent));
}

void FakeSoundgrab::setDesktopVolume(float percent)
{
    FakeJournal::instance().add(journalText("soundgrab.setDesktopVolume %.0f", percent));
}

void FakeSoundgrab::setNoiseGateThreshold(int value)
{
    FakeJournal::instance().add(journalText("soundgrab.setNoiseGateThreshold %d", value));
}

void FakeSoundgrab::release()
{
    FakeJournal::instance().add("soundgrab.release");
    FakeEngines::instance().soundgrab = nullptr;
    delete this;
}

// Does not look at m_capturing, so a test can send a packet in either state. The frame only points
// at the bytes, so data must outlive the emit.
void FakeSoundgrab::emitPacket(uint64_t timestampMs)
{
    std::vector<char> data = {char(0xAF), 0x01, 0x21, 0x10, 0x05};
    KxVelvane::AudioFrameInfo frame;
    frame.header = kHeader.data();
    frame.headerLen = static_cast<uint32_t>(kHeader.size());
    frame.data = data.data();
    frame.dataLen = static_cast<uint32_t>(data.size());
    frame.timestampMs = timestampMs;
    sigAudioFrame.emit(frame);
}
