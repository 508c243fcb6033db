#pragma once
// A size that one thread writes and others read whole: both dimensions
// travel in one 64-bit word, so a reader never sees half of a change.

#include <QSize>

#include <atomic>
#include <cstdint>

class AtomicSize {
public:
    AtomicSize() = default;
    AtomicSize(int width, int height) : m_packed(pack(width, height)) {}
    AtomicSize(const AtomicSize&) = delete;
    AtomicSize& operator=(const AtomicSize&) = delete;

    QSize load() const { return unpack(m_packed.load(std::memory_order_acquire)); }
    void store(const QSize& size) { m_packed.store(pack(size.width(), size.height()), std::memory_order_release); }

private:
    static uint64_t pack(int width, int height)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32) | static_cast<uint32_t>(height);
    }
    static QSize unpack(uint64_t packed)
    {
        return QSize(static_cast<int32_t>(packed >> 32), static_cast<int32_t>(packed & 0xFFFFFFFFu));
    }

    std::atomic<uint64_t> m_packed{0};
};
