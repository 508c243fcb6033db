#pragma once
// A copy of the product's program and libraries in a folder of its own: the
// program finds its libraries, version.ini and translations beside its real
// path (/proc/self/exe resolves links), so tests that change what lies there
// work on a copy.

#include "tempdir.h"

#include <string>

namespace testsupport {

class InstallCopy {
public:
    InstallCopy();

    const std::string& folder() const { return m_folder; }
    std::string file(const std::string& name) const { return m_folder + "/" + name; }

    // Copies a file or folder of the product folder under the same name.
    bool addProductFile(const std::string& name);
    // Copies a test library (from the test folder) under another name.
    bool addTestFile(const std::string& testName, const std::string& installedName);

private:
    TempDir m_dir;
    std::string m_folder;
};

} // namespace testsupport
