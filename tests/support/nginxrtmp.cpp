/*
 * Runs nginx as a child process on a loopback port and finds the recordings it writes. start()
 * settles the port once, writes the configuration, forks and waits until the port answers. stop()
 * and kill() share terminate(), which reaps the child and clears m_pid, so start() may follow
 * again. The recording lookups only read the record folder and work whether or not nginx runs.
 */
#include "nginxrtmp.h"

#include "childprocess.h"
#include "loopback.h"
#include "polluntil.h"
#include "tempdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace testsupport {

namespace {

constexpr const char* kRtmpModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";

} // namespace

// Only makes the folders; the parent of workDir must exist. The chmod is needed because mkdir's
// mode is cut by the umask: 0777 becomes 0755 under 022.
NginxRtmpServer::NginxRtmpServer(const std::string& workDir)
    : m_workDir(workDir), m_recordDir(workDir + "/record"), m_configPath(workDir + "/nginx.conf")
{
    ::mkdir(m_workDir.c_str(), 0700);
    // The worker may run as another user: the record folder must be writable.
    ::mkdir(m_recordDir.c_str(), 0777);
    ::chmod(m_recordDir.c_str(), 0777);
}

NginxRtmpServer::~NginxRtmpServer()
{
    stop();
}

std::string NginxRtmpServer::applicationUrl() const
{
    return "rtmp://127.0.0.1:" + std::to_string(m_port) + "/live";
}

bool NginxRtmpServer::writeConfig()
{
    std::string config;
    // As root, nginx would hand its worker to "nobody".
    if (::geteuid() == 0)
        config += "user root;\n";
    // With neither a daemon nor a master process, the forked pid is nginx itself, which
    // terminate() relies on.
    config += "daemon off;\nmaster_process off;\nworker_processes 1;\n";
    config += "error_log " + m_workDir + "/error.log info;\n";
    config += "pid " + m_workDir + "/nginx.pid;\n";
    config += std::string("load_module ") + kRtmpModule + ";\n";
    config += "events { worker_connections 64; }\n";
    config += "rtmp {\n  server {\n    listen 127.0.0.1:" + std::to_string(m_port) + ";\n";
    config += "    application live {\n      live on;\n      record all;\n";
    config += "      record_path " + m_recordDir + ";\n      record_unique on;\n    }\n  }\n}\n";
    writeFile(m_configPath, config);
    return true;
}

bool NginxRtmpServer::start()
{
    if (m_pid > 0)
        return true;
    // Kept across restarts, so an applicationUrl() handed out earlier stays valid.
    if (m_port == 0)
        m_port = freeLoopbackPort();
    if (m_port == 0 || !writeConfig())
        return false;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // One process (master_process off), so the signal reaches all of nginx.
        endWithParent(parent);
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        const std::string errorLog = m_workDir + "/error.log";
        ::execlp("nginx", "nginx", "-p", m_workDir.c_str(), "-e", errorLog.c_str(), "-c", m_configPath.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Set before the wait, since kill() below needs it to end a child that never listened.
    m_pid = pid;
    if (!waitForLoopbackPort(m_port, 10000)) {
        kill();
        return false;
    }
    return true;
}

void NginxRtmpServer::terminate(int signal)
{
    // Without this guard, kill(-1) would signal every process the user may signal.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, signal);
    // Blocks until nginx is gone, so its files are closed when stop() returns.
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

void NginxRtmpServer::stop()
{
    terminate(SIGTERM);
}

void NginxRtmpServer::kill()
{
    terminate(SIGKILL);
}

std::vector<std::string> NginxRtmpServer::recordings(const std::string& streamName) const
{
    std::vector<std::string> files;
    DIR* dir = ::opendir(m_recordDir.c_str());
    if (!dir)
        return files;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // For "cam" this takes "cam-1700000000.flv" but not "camera-1700000000.flv". The length
        // test keeps size() - 4 from wrapping below zero.
        if (name.rfind(streamName + "-", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".flv") == 0)
            files.push_back(m_recordDir + "/" + name);
    }
    ::closedir(dir);
    // record_unique appends the start time in seconds; equal lengths sort by it.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        // "cam-999.flv" comes before "cam-1000.flv", which plain text order would swap.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return files;
}

std::string NginxRtmpServer::finishedRecording(const std::string& streamName, int timeoutMs) const
{
    std::string file;
    off_t lastSize = -1;
    // Settled means two looks in a row, 100 ms apart, with the same size above zero: 0, 4096,
    // 9000, 9000 ends at the fourth look.
    const bool settled = pollUntil(
        [&] {
            const std::vector<std::string> files = recordings(streamName);
            struct stat status {};
            if (files.size() != 1 || ::stat(files[0].c_str(), &status) != 0)
                return false;
            const bool unchanged = status.st_size > 0 && status.st_size == lastSize;
            lastSize = status.st_size;
            file = files[0];
            return unchanged;
        },
        timeoutMs, [] { ::usleep(100 * 1000); });
    // After a timeout, file may name a recording that still grows, so it is not returned.
    return settled ? file : std::string();
}

std::string NginxRtmpServer::errorLog() const
{
    return readFile(m_workDir + "/error.log");
}

} // namespace testsupport
