#pragma once
// The platform of the sandbox: the fake platform with a demo anchor account
// (demo / demo1234, room 777), a few games and gifts, push addresses on the
// sandbox's RTMP server, and viewers who chat, send gifts and come and go
// while the anchor's chat connection is open. The room's bans and keyword
// filter hold as on the platform: a banned viewer's lines, and while the
// filter is on those holding a keyword, do not reach the anchor.

#include "fakeplatform.h"

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <string>

class SandboxPlatform {
public:
    static constexpr const char* kAccount = "demo";
    static constexpr const char* kPassword = "demo1234";
    static constexpr int kRoomId = 777;
    static constexpr const char* kPushCode = "demo777";

    // `pushUrl`: the RTMP application lives are pushed to.
    SandboxPlatform(std::string pushUrl, std::chrono::milliseconds viewerInterval);

    // Starts the fake platform and scripts it; false with the reason in lastError().
    bool start();
    const std::string& lastError() const { return m_error; }

    std::string apiEndpoint() const;
    std::string chatEndpoint() const;

    // One viewer's message when its time has come and the anchor's chat is open.
    void tick();

    // What the platform holds of the room's live, after the anchor's last
    // live switch: NoLive before any.
    enum class RoomLive { NoLive, Live, Stopped };
    RoomLive roomLive();

    // A viewer's chat line to the anchor's chat connection, as the
    // platform's chat server sends it: false when there is none or the
    // room's rules dropped the line.
    bool viewerSays(int uid, const QString& nickname, const QString& content);

private:
    bool script();
    // Pushes one chat notice; the number of notices the room's rules dropped, or -1.
    int push(const QJsonObject& data);

    testsupport::FakePlatform m_fake;
    std::string m_pushUrl;
    std::chrono::milliseconds m_viewerInterval;
    std::chrono::steady_clock::time_point m_nextViewer;
    int m_viewerMessages = 0;
    std::string m_error;
};
