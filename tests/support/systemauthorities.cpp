/*
 * Writes the certificates to a temporary folder, has openssl hash it and bind-mounts it over the
 * system's; a step that fails before the mount leaves m_folder empty and its reason in m_error.
 */
#include "systemauthorities.h"

#include "dualstackhost.h"
#include "runprogram.h"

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
    m_folder = std::make_unique<ScopedBindMount>(m_dir.path(), kSystemAuthorities);
}

// Members go in reverse order: the mount object before the folder it shows.
ScopedSystemAuthorities::~ScopedSystemAuthorities() = default;

} // namespace testsupport
