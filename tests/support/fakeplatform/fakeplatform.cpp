/*
 * Starts the script, learns its ports from the JSON it reports, and drives it over one TCP
 * connection with one JSON object per line in each direction. start() comes first, as it fills in
 * the ports and opens m_controlFd. The scripting and reading methods all go through command(),
 * which waits for the answer line before it returns. Answers are matched to requests by order
 * alone, so only one thread at a time may use the object.
 */
#include "fakeplatform.h"

#include "loopback.h"

#include <QJsonDocument>

#include <fstream>
#include <sstream>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace testsupport {

namespace {

// A command that takes longer has hung the fake; slow replies sleep in the
// HTTP threads, never here.
constexpr int kControlTimeoutSeconds = 20;

// Reads byte by byte because bytes taken past the newline would have nowhere to be kept for the
// next call. False on a closed connection, an error or a time-out, with `line` perhaps half
// filled.
bool readLine(int fd, std::string& line)
{
    line.clear();
    char c = 0;
    for (;;) {
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
}

// Shaped like an answer of the script, so callers test "ok" the same way for both.
QJsonObject failure(const QString& reason)
{
    return QJsonObject{{"ok", false}, {"error", reason}};
}

} // namespace

FakePlatform::FakePlatform(std::vector<std::string> extraArguments) : m_extraArguments(std::move(extraArguments)) {}

FakePlatform::~FakePlatform()
{
    // Runs before m_server is destroyed, so the control connection closes first.
    if (m_controlFd >= 0)
        ::close(m_controlFd);
}

bool FakePlatform::start()
{
    if (!m_server.start("tests/support/fakeplatform/fakeplatform.py", m_extraArguments, "ready.json")) {
        m_error = m_server.lastError();
        return false;
    }
    // A key that is missing, or text that is not JSON, gives port 0.
    const QJsonObject ports = QJsonDocument::fromJson(QByteArray::fromStdString(m_server.ready())).object();
    m_apiPort = static_cast<unsigned short>(ports.value("api").toInt());
    m_chatPort = static_cast<unsigned short>(ports.value("chat").toInt());
    m_controlPort = static_cast<unsigned short>(ports.value("control").toInt());
    if (!connectControl()) {
        m_error = "the control channel does not answer";
        return false;
    }
    // A connect succeeds as soon as the kernel queues it; the ping shows that the script really
    // reads and answers commands.
    return command({{"cmd", "ping"}}).value("ok").toBool();
}

bool FakePlatform::connectControl()
{
    m_controlFd = connectToLoopback(m_controlPort);
    if (m_controlFd < 0)
        return false;
    // The limit holds for each recv, so for each byte and not for the whole answer.
    timeval timeout{kControlTimeoutSeconds, 0};
    ::setsockopt(m_controlFd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return true;
}

void FakePlatform::writeClientConfig(const std::string& installFolder, const std::string& extraLines,
                                     const std::string& apiHost) const
{
    writeEndpoints(installFolder, apiHost, "127.0.0.1", m_chatPort, extraLines);
}

// The type of the third argument picks the overload: a port number here, a string (the API host)
// in the other.
void FakePlatform::writeClientConfig(const std::string& installFolder, const std::string& chatHost,
                                     unsigned short chatPort, const std::string& extraLines) const
{
    writeEndpoints(installFolder, "127.0.0.1", chatHost, chatPort, extraLines);
}

void FakePlatform::writeEndpoints(const std::string& installFolder, const std::string& apiHost,
                                  const std::string& chatHost, unsigned short chatPort,
                                  const std::string& extraLines) const
{
    const std::string api = apiHost + ":" + std::to_string(m_apiPort);
    const std::string chat = chatHost + ":" + std::to_string(chatPort);
    std::ostringstream ini;
    ini << "[Url]\n"
        << "url_livetavix=" << api << "|" << api << "\n"
        << "url_chattavix=" << chat << "|" << chat << "\n"
        << "url_accountlogin=" << api << "|" << api << "\n"
        << "[Test]\non=0\n"
        << extraLines;
    writeFile(installFolder + "/config.ini", ini.str());
}

QJsonObject FakePlatform::command(const QJsonObject& request)
{
    if (m_controlFd < 0)
        return failure("not started");
    // The compact form has no line breaks, and JSON escapes those inside strings, so the newline
    // added here is the only one and ends the request.
    const std::string line = QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString() + "\n";
    std::string answer;
    if (!sendAll(m_controlFd, line.data(), line.size()) || !readLine(m_controlFd, answer))
        return failure("the control channel failed");
    // An answer that does not parse becomes an empty object, whose "ok" reads as false.
    return QJsonDocument::fromJson(QByteArray::fromStdString(answer)).object();
}

bool FakePlatform::setReply(const QString& action, const QJsonObject& script)
{
    return command({{"cmd", "reply"}, {"action", action}, {"script", script}}).value("ok").toBool();
}

bool FakePlatform::resetReplies()
{
    return command({{"cmd", "reset_replies"}}).value("ok").toBool();
}

bool FakePlatform::configure(const QJsonObject& settings)
{
    // The settings share one flat object with "cmd", which is inserted last and so replaces a
    // setting of that name.
    QJsonObject request = settings;
    request.insert("cmd", "config");
    return command(request).value("ok").toBool();
}

bool FakePlatform::clear()
{
    return command({{"cmd", "clear"}}).value("ok").toBool();
}

QJsonArray FakePlatform::requests()
{
    // A failed channel also gives an empty array here, the same as no requests at all.
    return command({{"cmd", "requests"}}).value("requests").toArray();
}

QJsonObject FakePlatform::chatState()
{
    // Returned whole, so the caller can tell a failure by "ok".
    return command({{"cmd", "chat_state"}});
}

bool FakePlatform::chatPush(const QJsonArray& messages, const QString& mode, bool compress, const QJsonArray& rawHex)
{
    // All five keys are sent even when the defaults are used, so the script receives the same set
    // each time.
    return command({{"cmd", "chat_push"}, {"messages", messages}, {"mode", mode}, {"compress", compress},
                    {"raw_hex", rawHex}})
        .value("ok")
        .toBool();
}

bool FakePlatform::chatDrop()
{
    return command({{"cmd", "chat_drop"}}).value("ok").toBool();
}

} // namespace testsupport
