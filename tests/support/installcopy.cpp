/*
 * Fills a temporary folder with files taken from the product and test folders. Both copy methods
 * use the error-code overloads, so a failed copy returns false instead of throwing, and both
 * replace a file already there.
 */
#include "installcopy.h"

#include "testpaths.h"

#include <filesystem>

namespace testsupport {

namespace fs = std::filesystem;

InstallCopy::InstallCopy() : m_folder(m_dir.file("install"))
{
    fs::create_directories(m_folder);
}

bool InstallCopy::addProductFile(const std::string& name)
{
    std::error_code error;
    // The recursive option is what lets a name stand for a whole folder.
    fs::copy(fs::path(productBinDir()) / name, fs::path(m_folder) / name,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    return !error;
}

bool InstallCopy::addTestFile(const std::string& testName, const std::string& installedName)
{
    std::error_code error;
    fs::copy_file(fs::path(testBinDir()) / testName, fs::path(m_folder) / installedName,
                  fs::copy_options::overwrite_existing, error);
    return !error;
}

} // namespace testsupport
