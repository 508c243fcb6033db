#include "systemauthorities.h"

#include "dualstackhost.h"
#include "runprogram.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

namespace {

constexpr const char* kSystemAuthorities = "/etc/ssl/certs";

} // namespace

ScopedSystemAuthorities::ScopedSystemAuthorities(const std::vector<std::string>& certificatePems)
{
    if (!inPrivateNetwork(&m_error))
        return;
    for (size_t i = 0; i < certificatePems.size(); ++i)
        writeFile(m_dir.file("authority" + std::to_string(i) + ".pem"), certificatePems[i]);
    if (runProgram({"openssl", "rehash", m_dir.path()}) != 0) {
        m_error = "openssl rehash failed";
        return;
    }
    if (::mount(m_dir.path().c_str(), kSystemAuthorities, nullptr, MS_BIND, nullptr) != 0) {
        m_error = std::string("the certificate folder could not be replaced: ") + std::strerror(errno);
        return;
    }
    m_mounted = true;
}

ScopedSystemAuthorities::~ScopedSystemAuthorities()
{
    if (m_mounted)
        ::umount2(kSystemAuthorities, MNT_DETACH);
}

} // namespace testsupport
