#include "bindmount.h"

#include "dualstackhost.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

ScopedBindMount::ScopedBindMount(const std::string& source, const std::string& target) : m_target(target)
{
    // Outside the private network the mount would change the machine's own files.
    if (!inPrivateNetwork(&m_error))
        return;
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        m_error = target + " could not be replaced: " + std::strerror(errno);
        return;
    }
    m_mounted = true;
}

ScopedBindMount::~ScopedBindMount()
{
    if (m_mounted)
        ::umount2(m_target.c_str(), MNT_DETACH);
}

} // namespace testsupport
