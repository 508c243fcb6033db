#pragma once
// A private RTMP ingest for tests: nginx with the RTMP module on a free
// loopback port, one application "live" that records every published stream
// into its own FLV file. The server can be stopped and started again on the
// same port, to play a server that goes away and comes back.

#include "loopback.h"  // freeLoopbackPort(), waitForLoopbackPort()

#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

class NginxRtmpServer {
public:
    // `workDir` holds the configuration, logs and the record folder.
    explicit NginxRtmpServer(const std::string& workDir);
    ~NginxRtmpServer();
    NginxRtmpServer(const NginxRtmpServer&) = delete;
    NginxRtmpServer& operator=(const NginxRtmpServer&) = delete;

    // Starts nginx and waits until it accepts connections. The first start
    // picks a free port; later starts reuse it.
    bool start();
    // SIGTERM (nginx closes its recordings) or SIGKILL, then waits.
    void stop();
    void kill();
    bool isRunning() const { return m_pid > 0; }

    int port() const { return m_port; }
    // "rtmp://127.0.0.1:<port>/live"
    std::string applicationUrl() const;
    const std::string& recordDir() const { return m_recordDir; }
    // The recordings of a stream name, oldest first.
    std::vector<std::string> recordings(const std::string& streamName) const;
    // The one recording of a stream once it has stopped growing (nginx has
    // closed it); empty when there is not exactly one within timeoutMs.
    std::string finishedRecording(const std::string& streamName, int timeoutMs = 5000) const;
    // The server's error log, for failure messages.
    std::string errorLog() const;

private:
    bool writeConfig();
    void terminate(int signal);

    std::string m_workDir;
    std::string m_recordDir;
    std::string m_configPath;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace testsupport
