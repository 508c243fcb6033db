#pragma once
// Routes libavformat's log lines into our log, with URLs redacted and the
// current push code masked: the RTMP layer prints the address it connects
// to, stream key included.

#include <mutex>
#include <string>
#include <string_view>

class AvLogRedactor {
public:
    static AvLogRedactor& instance();

    // Installs the libav log callback (once per process; later calls count).
    void install();
    // Restores libav's own callback when the last user is gone.
    void uninstall();

    // The secret masked in every line from now on (empty: none).
    void setSecret(const std::string& secret);

    // What one libav line becomes in our log.
    std::string redact(std::string_view line) const;

private:
    AvLogRedactor() = default;
    static void callback(void* avClass, int level, const char* format, va_list args);

    mutable std::mutex m_lock;
    std::string m_secret;
    int m_users = 0;
};
