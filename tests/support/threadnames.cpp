/*
 * Reads thread names from /proc/self/task, where Linux keeps a folder per thread; counting takes a
 * fresh listing.
 */
#include "threadnames.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace testsupport {

std::vector<std::string> threadNames()
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        // A thread may end after it was listed; its name is then unreadable and left out.
        if (std::getline(comm, name))
            names.push_back(name);
    }
    return names;
}

int threadsNamed(const std::string& name)
{
    const std::vector<std::string> names = threadNames();
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

} // namespace testsupport
