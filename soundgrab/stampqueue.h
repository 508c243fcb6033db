#pragma once
// A first-in first-out queue of millisecond stamps in a fixed ring: pushing
// onto a full queue drops the oldest stamp (with a log line, once until the
// queue has room again), taking from an empty one is refused.

#include <cstdint>
#include <vector>

class StampQueue {
public:
    // `name` says in the log line which queue dropped a stamp.
    explicit StampQueue(unsigned capacity, const char* name = "stamps");

    bool empty() const { return m_count == 0; }
    unsigned size() const { return m_count; }

    // False when the oldest stamp had to make room.
    bool push(uint64_t stamp);
    // False (and stamp untouched) when the queue is empty.
    bool pop(uint64_t& stamp);
    void clear();

private:
    std::vector<uint64_t> m_ring;
    const char* m_name;
    unsigned m_head = 0;
    unsigned m_count = 0;
    bool m_dropLogged = false;
};
