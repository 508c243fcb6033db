#pragma once
// A file or folder mounted over a system one for a scope, in the mount
// namespace of the private network of privatenetwork.sh (the test's own, so
// nothing outside sees it), and unmounted at the end of the scope.

#include <string>

namespace testsupport {

class ScopedBindMount {
public:
    // Mounts `source` over `target`; a failure is kept in lastError().
    ScopedBindMount(const std::string& source, const std::string& target);
    ~ScopedBindMount();
    ScopedBindMount(const ScopedBindMount&) = delete;
    ScopedBindMount& operator=(const ScopedBindMount&) = delete;

    bool isMounted() const { return m_mounted; }
    const std::string& lastError() const { return m_error; }

private:
    std::string m_target;
    bool m_mounted = false;
    std::string m_error;
};

} // namespace testsupport
