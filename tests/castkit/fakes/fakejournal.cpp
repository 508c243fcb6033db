/*
 * Collects call notes from any thread in one list under a mutex. Queries work on a copy of that
 * list, so engines can go on adding meanwhile.
 */
#include "fakejournal.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

FakeJournal& FakeJournal::instance()
{
    static FakeJournal journal;
    return journal;
}

void FakeJournal::add(const std::string& entry)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.push_back(entry);
}

void FakeJournal::clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.clear();
}

std::vector<std::string> FakeJournal::entries() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_entries;
}

std::vector<std::string> FakeJournal::matching(const std::string& prefix) const
{
    std::vector<std::string> found;
    // Goes through entries(), which takes the lock itself; holding the non-recursive m_lock here
    // would deadlock.
    for (const std::string& entry : entries()) {
        if (entry.compare(0, prefix.size(), prefix) == 0)
            found.push_back(entry);
    }
    return found;
}

int FakeJournal::count(const std::string& entry) const
{
    const std::vector<std::string> all = entries();
    // Whole entries only: "pushlink.connect aborted" does not count as "pushlink.connect".
    return static_cast<int>(std::count(all.begin(), all.end(), entry));
}

std::string journalText(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 511 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}
