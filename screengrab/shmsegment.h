#pragma once
// One System V shared-memory segment, attached to this process: the pixel
// memory that the X server writes captured frames into. Readable and
// writable by this user only.

#include <cstddef>
#include <cstdint>

class ShmSegment {
public:
    ShmSegment() = default;
    ~ShmSegment() { reset(); }
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;

    // Replaces the segment by a new one of `bytes` bytes. False (and empty)
    // when the system refuses it.
    bool create(size_t bytes);
    // Detaches and removes the segment.
    void reset();

    bool isValid() const { return m_data != nullptr; }
    int id() const { return m_id; }
    // Tells segments apart over the process's life (ids may come back).
    uint64_t generation() const { return m_generation; }
    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

    // Takes the segment's id out of the system while the memory stays
    // attached: once every user (the X server among them) has attached, the
    // segment can no longer leak, even if the process dies.
    void markForRemoval();

private:
    int m_id = -1;
    uint64_t m_generation = 0;
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    bool m_removed = false;
};
