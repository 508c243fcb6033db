#pragma once
// The fake live platform (fakeplatform.py) as a test sees it: started on
// loopback for the lifetime of the object, scripted and read through its
// control channel. It shares no code with the client: it knows the wire
// formats on its own.

#include "scriptserver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <string>
#include <vector>

namespace testsupport {

class FakePlatform {
public:
    // `extraArguments` go to the script (for example {"--addends", "1,2,3,4"}).
    explicit FakePlatform(std::vector<std::string> extraArguments = {});
    ~FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    // Starts the server and waits until it listens. False (with the reason in
    // lastError()) when it does not come up.
    bool start();
    const std::string& lastError() const { return m_error; }

    unsigned short apiPort() const { return m_apiPort; }
    unsigned short chatPort() const { return m_chatPort; }

    // Writes the client's install-folder config.ini: every endpoint on this
    // server, test switch off, and `extraLines` appended as they are. The API
    // and the account login are named `apiHost` (a name the test resolves to
    // this server), the chat server 127.0.0.1.
    void writeClientConfig(const std::string& installFolder, const std::string& extraLines = {},
                           const std::string& apiHost = "127.0.0.1") const;
    // The same with the API on 127.0.0.1 and the chat endpoint at
    // chatHost:chatPort (a relay in front of the chat server, a host name).
    void writeClientConfig(const std::string& installFolder, const std::string& chatHost, unsigned short chatPort,
                           const std::string& extraLines = {}) const;

    // One command of the control channel; the answer, or {"ok": false,
    // "error": ...} when the channel fails.
    QJsonObject command(const QJsonObject& request);

    // Scripts the next replies of an action ("times" in the script limits how
    // many; without it the reply stays).
    bool setReply(const QString& action, const QJsonObject& script);
    bool resetReplies();
    bool configure(const QJsonObject& settings);
    bool clear();
    // Every API request recorded so far, oldest first.
    QJsonArray requests();
    // The chat side: connections open and accepted, and the frames received.
    QJsonObject chatState();
    bool chatPush(const QJsonArray& messages, const QString& mode, bool compress = false,
                  const QJsonArray& rawHex = {});
    bool chatDrop();

private:
    void writeEndpoints(const std::string& installFolder, const std::string& apiHost, const std::string& chatHost,
                        unsigned short chatPort, const std::string& extraLines) const;
    bool connectControl();

    std::vector<std::string> m_extraArguments;
    ScriptServer m_server{"the fake platform"};
    unsigned short m_apiPort = 0;
    unsigned short m_chatPort = 0;
    unsigned short m_controlPort = 0;
    int m_controlFd = -1;
    std::string m_error;
};

} // namespace testsupport
