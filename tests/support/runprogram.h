#pragma once
// Runs a program with arguments (no shell) and waits for it.

#include <string>
#include <vector>

namespace testsupport {

// The exit status (-1 when it could not run or was killed). Standard output
// goes into `output` when given; standard error is discarded.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

} // namespace testsupport
