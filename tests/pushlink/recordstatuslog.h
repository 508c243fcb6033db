/*
 * Appends statuses in call order under one mutex, so a test can read them by copy or drain them
 * while other threads still report.
 */
#pragma once
// The record statuses a publisher reports, from whichever thread reports them.

#include "sigslot.h"

#include <mutex>
#include <utility>
#include <vector>

class RecordStatusLog : public sigslot::has_slots {
public:
    void onStatus(int status)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_statuses.push_back(status);
    }
    std::vector<int> snapshot()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_statuses;
    }
    std::vector<int> take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Leaves the list empty under the same lock, so no status is lost or taken twice.
        return std::exchange(m_statuses, {});
    }

private:
    std::mutex m_lock;
    std::vector<int> m_statuses;
};
