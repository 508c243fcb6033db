/*
 * Makes a private segment, attaches it where the kernel chooses, and undoes both on reset; the
 * members are set only after both calls succeed, so a failure leaves the object empty.
 */
#include "shmsegment.h"

#include "logger.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

std::atomic<uint64_t> g_lastGeneration{0};

} // namespace

bool ShmSegment::create(size_t bytes)
{
    reset();
    if (bytes == 0)
        return false;
    const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        logError("ShmSegment::create shmget failed, bytes = %zu, error = %s", bytes, std::strerror(errno));
        return false;
    }
    void* data = ::shmat(id, nullptr, 0);
    if (data == reinterpret_cast<void*>(-1)) {
        logError("ShmSegment::create shmat failed, error = %s", std::strerror(errno));
        ::shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    m_id = id;
    // Numbers start at 1, which leaves 0 to mean no segment.
    m_generation = g_lastGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
    m_data = static_cast<uint8_t*>(data);
    m_size = bytes;
    m_removed = false;
    return true;
}

void ShmSegment::markForRemoval()
{
    // The flag keeps a later reset from removing the id twice, when the system may already have
    // given it to another segment.
    if (m_id >= 0 && !m_removed) {
        ::shmctl(m_id, IPC_RMID, nullptr);
        m_removed = true;
    }
}

void ShmSegment::reset()
{
    if (!m_data)
        return;
    markForRemoval();
    ::shmdt(m_data);
    m_id = -1;
    m_generation = 0;
    m_data = nullptr;
    m_size = 0;
}
