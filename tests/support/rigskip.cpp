/*
 * Reads the CI environment variable to decide whether a rig that cannot be built fails its case,
 * and words that failure.
 */
#include "rigskip.h"

#include <cstdlib>
#include <cstring>

namespace testsupport {

bool skipsAreFailures()
{
    const char* ci = std::getenv("CI");
    if (!ci)
        return false;
    // The spellings are compared exactly: "YES" or "on" does not count.
    return std::strcmp(ci, "true") == 0 || std::strcmp(ci, "TRUE") == 0 || std::strcmp(ci, "True") == 0 ||
           std::strcmp(ci, "1") == 0 || std::strcmp(ci, "yes") == 0;
}

std::string rigFailureText(const std::string& why)
{
    return "the rig of this case cannot be built, and under CI=true no case may skip: " + why;
}

} // namespace testsupport
