/*
 * Marks where a log ends when the object is made and afterwards looks only at what was added past
 * that mark. Both parsers take their lines from text(), which opens the file again, so the answer
 * depends on how much has been logged by the time of the call. An object therefore has to exist
 * before the live whose lines it should see.
 */
#include "castkitlogtail.h"

#include "userfolders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The facade's log is "<program>-castkit.log" in the data folder's log folder.
std::string findCastkitLog()
{
    const std::string folder = kxplat::dataFolder() + "/log";
    const std::string suffix = "-castkit.log";
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir)
        return {};
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        // The size test comes first so that the subtraction cannot wrap on a short name; being
        // strict, it also passes over a file named just "-castkit.log". The first match in
        // directory order is taken, and readdir promises no order.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return folder + "/" + name;
    }
    return {};
}

uint64_t fileSize(const std::string& path)
{
    struct stat info {};
    // An empty path or a failed stat counts as length 0, which makes text() read from the first
    // byte.
    return !path.empty() && stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

bool has(const std::string& line, const char* text)
{
    return line.find(text) != std::string::npos;
}

} // namespace

// The mark is computed from m_path, so m_path has to stay declared before m_from in the class:
// members are initialised in the order of declaration.
CastkitLogTail::CastkitLogTail() : m_path(findCastkitLog()), m_from(fileSize(m_path))
{
}

std::string CastkitLogTail::text() const
{
    // A log that was not there yet is read from its start.
    const std::string path = m_path.empty() ? findCastkitLog() : m_path;
    std::ifstream in(path, std::ios::binary);
    // If the file did not open or has nothing past the mark, the copy below inserts no characters
    // and the result is an empty string.
    in.seekg(std::streamoff(m_from));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

CastkitLogTail::SoundDelay CastkitLogTail::soundDelay() const
{
    constexpr const char* kLine = "the sound goes out ";
    constexpr const char* kMixLine = "the mix's delay goes to ";
    std::vector<double> medians;
    SoundDelay delay;
    std::istringstream lines(text());
    for (std::string line; std::getline(lines, line);) {
        if (const size_t mix = line.find(kMixLine); mix != std::string::npos) {
            unsigned ms = 0;
            if (std::sscanf(line.c_str() + mix, "the mix's delay goes to %u ms", &ms) == 1) {
                delay.mixDelayMs = ms;
                delay.mostMixDelayMs = std::max(delay.mostMixDelayMs, double(ms));
            }
        }
        const size_t at = line.find(kLine);
        unsigned median = 0;
        unsigned most = 0;
        // A line counts only when both numbers parse. "the sound goes out 120 ms (median) to 180
        // ms (at most)" adds 120 to the medians and raises mostMs to 180 if it was lower.
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "the sound goes out %u ms (median) to %u ms (at most)", &median, &most) == 2) {
            medians.push_back(median);
            delay.mostMs = std::max(delay.mostMs, double(most));
        }
    }
    if (!medians.empty()) {
        // Only the middle element has to be in its sorted place. With an even count the upper of
        // the two middle values is taken: 40, 70, 50, 60 gives index 2, which is 60.
        std::nth_element(medians.begin(), medians.begin() + long(medians.size() / 2), medians.end());
        delay.medianMs = medians[medians.size() / 2];
    }
    return delay;
}

X264Settings CastkitLogTail::x264Settings() const
{
    std::istringstream lines(text());
    for (std::string line; std::getline(lines, line);) {
        // The first matching line past the mark decides; later ones are not looked at.
        if (has(line, "Avcpress::initialize x264 options: "))
            return X264Settings::fromText(line);
    }
    return {};
}
