// The engine without a sound server: empty device lists, and a stream of
// silent packets instead of no audio at all.

#include "isoundgrab.h"
#include "polluntil.h"
#include "tempdir.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Both vectors are guarded by m_lock, because packets may be added while the test polls count().
// headers has no locked getter, so it is read only once the capture has stopped.
class PacketCounter : public sigslot::has_slots {
public:
    // Disconnects before the members are destroyed, so that no signal can reach a dead lock or
    // vector.
    ~PacketCounter() override { disconnect_all(); }
    void onAudioFrame(const KxVelvane::AudioFrameInfo& info)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        stamps.push_back(info.timestampMs);
        // The length is passed along because the header holds a zero byte, at which a plain C
        // string would end.
        headers.emplace_back(info.header, info.headerLen);
    }
    std::vector<uint64_t> takeStamps()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return stamps;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return stamps.size();
    }
    std::vector<uint64_t> stamps;
    std::vector<std::string> headers;

private:
    std::mutex m_lock;
};

} // namespace

TEST(SoundgrabWithoutServer, ListsNothingAndSendsSilence)
{
    void* library = ::dlopen((testsupport::productBinDir() + "/libsoundgrab.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto create = reinterpret_cast<CreateSoundgrabFunc>(::dlsym(library, "createSoundgrab"));
    ASSERT_NE(create, nullptr);
    KxVelvane::ISoundgrab* engine = create();
    ASSERT_NE(engine, nullptr);

    AudioDeviceList list;
    engine->getAudioDevices(list, 2, false, true);
    EXPECT_EQ(list.count, 0u);
    freeAudioDeviceList(list);

    PacketCounter counter;
    engine->sigAudioFrame.connect(&counter, &PacketCounter::onAudioFrame);
    engine->startCapture(L"Default", L"Default", 70);
    // About a second of silence.
    EXPECT_TRUE(testsupport::pollUntil([&] { return counter.count() >= 45; }, 15000));
    engine->stopCapture();
    // The engine's code lives in the library, so the engine has to go before dlclose may unmap it.
    engine->release();
    ::dlclose(library);

    const std::vector<uint64_t> stamps = counter.takeStamps();
    ASSERT_GT(stamps.size(), 40u);
    for (size_t i = 1; i < stamps.size(); ++i) {
        const uint64_t step = stamps[i] - stamps[i - 1];
        // 1024 samples at 44.1 kHz last 23.22 ms, so whole-millisecond stamps mostly step by 23
        // and now and then by 24: 0, 23, 46, 69, 92, 116. A stamp running backwards would wrap to
        // a huge unsigned step and fail here too.
        ASSERT_TRUE(step == 23 || step == 24) << step;
    }
    EXPECT_EQ(counter.headers.front(), std::string("\xAF\x00\x12\x10", 4));

    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string log =
        testsupport::readFile(std::string(data ? data : "") + "/kx/zolive/log/soundgrab_noserver_test-castkit.log");
    EXPECT_NE(log.find("Could not connect to the sound server"), std::string::npos);
    EXPECT_NE(log.find("Cannot initialize desktop audio sound"), std::string::npos);
    EXPECT_NE(log.find("sending silence"), std::string::npos);
}
