#pragma once
// The windows of another program on the test's display: the window helper
// (windowhelper.cpp) started with one "title@x,y,w,h" per window, their ids
// as it reports them, and the presses it saw.

#include "childprocess.h"
#include "tempdir.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HelperWindows {
public:
    explicit HelperWindows(const std::vector<std::string>& windows);

    // Every window was mapped and named.
    bool isReady() const { return m_ids.size() == m_count; }
    uint64_t id(size_t index) const { return index < m_ids.size() ? m_ids[index] : 0; }
    int pressesOn(uint64_t window) const;

private:
    testsupport::TempDir m_work;
    std::unique_ptr<testsupport::ChildProcess> m_process;
    size_t m_count;
    std::vector<uint64_t> m_ids;
};
