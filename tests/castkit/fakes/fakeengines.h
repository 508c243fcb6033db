#pragma once
// The fake engines that the fake plugins hand to the facade: the one of
// each kind that exists now, and the knobs the tests turn.

#include "fakes_global.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>

class FakeAvcpress;
class FakeLensgrab;
class FakePushlink;
class FakeScenemix;
class FakeScreengrab;
class FakeSoundgrab;

class FAKES_EXPORT FakeEngines {
public:
    static FakeEngines& instance();

    std::atomic<FakeSoundgrab*> soundgrab{nullptr};
    std::atomic<FakeScreengrab*> screengrab{nullptr};
    std::atomic<FakeAvcpress*> avcpress{nullptr};
    std::atomic<FakePushlink*> pushlink{nullptr};
    std::atomic<FakeLensgrab*> lensgrab{nullptr};
    std::atomic<FakeScenemix*> scenemix{nullptr};

    // Whether the publisher's connect and the camera's start succeed, and
    // whether a new connection is ready at once.
    std::atomic<bool> pushlinkConnects{true};
    std::atomic<bool> pushlinkReadyAtConnect{true};
    // The publisher's connect meets an ingest that never answers: it ends
    // only when aborted.
    std::atomic<bool> pushlinkConnectHangs{false};
    std::atomic<bool> cameraStarts{true};

    // The stream header the fake encoder hands out at a picture size.
    void setHeader(int width, int height, const std::string& header);
    std::string headerFor(int width, int height) const;
    // The picture size a header belongs to; (0, 0) for an unknown one.
    std::pair<int, int> sizeOfHeader(const std::string& header) const;

    // Knobs back to their defaults (engines are left alone).
    void resetKnobs();

private:
    mutable std::mutex m_lock;
    std::map<std::pair<int, int>, std::string> m_headers;
};
