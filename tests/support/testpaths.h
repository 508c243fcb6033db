#pragma once
// Where the build put things, as the test runner tells each test.

#include <string>

namespace testsupport {

// The product folder: the program and its libraries.
std::string productBinDir();
// The folder of test programs and test libraries.
std::string testBinDir();
// The source tree (for fixtures kept under tests/).
std::string sourceDir();

} // namespace testsupport
