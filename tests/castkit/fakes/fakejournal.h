#pragma once
// The calls that reached the fake engines, in the order they arrived, from
// whatever thread made them.

#include "fakes_global.h"

#include <mutex>
#include <string>
#include <vector>

class FAKES_EXPORT FakeJournal {
public:
    static FakeJournal& instance();

    void add(const std::string& entry);
    void clear();
    std::vector<std::string> entries() const;
    // The entries that start with `prefix`, in order.
    std::vector<std::string> matching(const std::string& prefix) const;
    int count(const std::string& entry) const;

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_entries;
};

// printf-style text for journal entries.
FAKES_EXPORT std::string journalText(const char* format, ...) __attribute__((format(printf, 1, 2)));
