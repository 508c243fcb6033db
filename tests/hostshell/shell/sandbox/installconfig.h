#pragma once
// The install folder's config.ini for the time of a sandbox run: the test
// half of each endpoint points at the sandbox and [Test] on=1 selects it;
// the normal halves stay as they were (or the built-in endpoints). The file
// as it was before (or its absence) comes back when the object goes.

#include <optional>
#include <string>

class InstallConfig {
public:
    struct Endpoints {
        std::string live;     // "host:port" of the API
        std::string chat;     // of the chat server
        std::string account;  // of the account pages
        std::string speedTest;  // that takes the upload speed test's bodies
    };

    InstallConfig(const std::string& installFolder, const Endpoints& sandbox);
    ~InstallConfig();
    InstallConfig(const InstallConfig&) = delete;
    InstallConfig& operator=(const InstallConfig&) = delete;

    bool written() const { return m_written; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::optional<std::string> m_before;
    bool m_written = false;
};
