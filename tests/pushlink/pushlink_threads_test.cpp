// The publisher called from three threads at once, as the GUI, output and
// audio threads do: connecting and recording on one, video and audio on the
// others. Run under ThreadSanitizer too.

#include "pushlink.h"
#include "recordstatuslog.h"

#include "encodedmedia.h"
#include "loopback.h"
#include "mediaprobe.h"
#include "nginxrtmp.h"
#include "tempdir.h"
#include "unicode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(PushlinkThreads, SendsRecordsAndConnectsConcurrently)
{
    testsupport::TempDir dir;
    testsupport::EncodedMedia media;
    testsupport::MediaSpec spec;
    spec.width = 320;
    spec.height = 180;
    spec.seconds = 2;
    ASSERT_TRUE(media.make(dir.path(), spec));

    auto* publisher = new Pushlink;
    publisher->init();
    RecordStatusLog recorder;
    publisher->sigRecordStatus.connect(&recorder, &RecordStatusLog::onStatus);

    const std::string recordDir = dir.file("records");
    const std::wstring recordFolder = kxplat::utf8ToWide(recordDir);
    publisher->startRecord(recordFolder);

    // Two passes over the media in real time, on a clock that keeps going.
    const int rounds = 2;
    const auto start = std::chrono::steady_clock::now();
    auto feed = [&](bool video) {
        for (int round = 0; round < rounds; ++round) {
            const uint32_t offset = uint32_t(round) * 2000u;
            for (const testsupport::EncodedPacket& p : media.packets) {
                if (p.video != video)
                    continue;
                std::this_thread::sleep_until(start + std::chrono::milliseconds(p.dtsMs + offset));
                if (video) {
                    publisher->setAVConfigInfo(media.avcHeader, 30, 1000, spec.width, spec.height);
                    publisher->sendVideoFrame(reinterpret_cast<unsigned char*>(const_cast<char*>(p.data.data())),
                                              static_cast<unsigned>(p.data.size()), p.ptsMs + offset,
                                              p.dtsMs + offset, p.key, 0, 0);
                } else {
                    publisher->sendAudioFrame(media.aacHeader, p.data.data(), static_cast<unsigned>(p.data.size()),
                                              p.ptsMs + offset);
                }
            }
        }
    };
    std::thread videoThread(feed, true);
    std::thread audioThread(feed, false);

    // The GUI thread meanwhile: failed connects (nothing listens there) and
    // a new recording every second, half-way between the key frames (one a
    // second), so each recording sees one.
    const std::string refused = "rtmp://127.0.0.1:" + std::to_string(testsupport::freeLoopbackPort()) + "/live";
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(1000 * i + 500));
        EXPECT_FALSE(publisher->connect(refused, "code"));
        EXPECT_FALSE(publisher->isReady());
        publisher->disconnect();
        publisher->stopRecord();
        publisher->startRecord(recordFolder);
    }
    videoThread.join();
    audioThread.join();
    publisher->stopRecord();
    publisher->release();

    const std::vector<int> statuses = recorder.snapshot();
    ASSERT_EQ(statuses.size(), 8u);
    for (size_t i = 0; i < statuses.size(); ++i)
        EXPECT_EQ(statuses[i], i % 2 == 0 ? KxVelvane::RecordStarted : KxVelvane::RecordStopped) << i;

    // Every recording that received a key frame plays.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(recordDir)) {
        EXPECT_TRUE(testsupport::decodesFromAKeyFrame(testsupport::probeMedia(entry.path().string())))
            << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 4);
}

TEST(PushlinkThreads, RecordingIntoAFolderThatCannotExist)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("plain"), "x");
    auto* publisher = new Pushlink;
    publisher->init();
    RecordStatusLog recorder;
    publisher->sigRecordStatus.connect(&recorder, &RecordStatusLog::onStatus);
    publisher->startRecord(kxplat::utf8ToWide(dir.file("plain/sub")));
    publisher->release();
    EXPECT_EQ(recorder.snapshot(), std::vector<int>{KxVelvane::RecordOpenFailed});
}

} // namespace
