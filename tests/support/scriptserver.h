#pragma once
// A test server written as a Python script of the standard library only,
// started on loopback for the lifetime of the object. The script is told
// `--ready-file PATH` and, once it listens, writes its ports to that file
// (a temporary file renamed over the name, so that it is never read half
// written). The fake platform and the hostile HTTP and picture servers start
// their scripts through it.

#include "childprocess.h"
#include "tempdir.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class ScriptServer {
public:
    // `name` says which server it is in the failures ("the picture server").
    explicit ScriptServer(std::string name) : m_name(std::move(name)) {}
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    // Runs `script` (a path in the source tree) with `--ready-file` and
    // `arguments`, in folder(), and waits until it has written the ready
    // file `readyName` there; false (with the reason in lastError()) when it
    // does not come up.
    bool start(const std::string& script, const std::vector<std::string>& arguments = {},
               const std::string& readyName = "ready");
    const std::string& lastError() const { return m_error; }

    // What the script wrote to its ready file.
    const std::string& ready() const { return m_ready; }
    // The server's own folder, for the files it is given and its output.
    const TempDir& folder() const { return m_dir; }

private:
    std::string m_name;
    TempDir m_dir;
    std::unique_ptr<ChildProcess> m_process;
    std::string m_ready;
    std::string m_error;
};

// The number a test server's plain HTTP port on loopback answers to a GET of
// `path` (what it counted); -1 when it does not answer 200 with a number.
int askServerForNumber(int port, const std::string& path);

} // namespace testsupport
