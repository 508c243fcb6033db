/*
 * Looks folders up in the environment on each call; nothing is cached between calls.
 */
#include "testpaths.h"

#include <cstdlib>

namespace testsupport {

namespace {
std::string env(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable reads as empty, because std::string cannot be built from a null pointer.
    return value ? value : "";
}
} // namespace

std::string productBinDir() { return env("VELVANE_TEST_BIN_DIR"); }
std::string testBinDir() { return env("VELVANE_TEST_TESTS_DIR"); }
std::string sourceDir() { return env("VELVANE_TEST_SOURCE_DIR"); }

} // namespace testsupport
