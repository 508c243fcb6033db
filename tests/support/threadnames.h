#pragma once
// The names of this process's threads, as `top -H` and a profiler show them.

#include <string>
#include <vector>

namespace testsupport {

// One entry per running thread (its name as the kernel keeps it, at most 15
// bytes), in no particular order.
std::vector<std::string> threadNames();

// How many threads carry exactly that name.
int threadsNamed(const std::string& name);

} // namespace testsupport
