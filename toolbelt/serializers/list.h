#pragma once
// The runtime's growable array of plain values on the C heap, used as the
// byte buffer of the memory serializers. Resizing zero-fills what it adds.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

template <class T>
class List {
    static_assert(std::is_trivially_copyable_v<T>, "List holds plain values");

public:
    List() = default;
    ~List() { std::free(m_data); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    uint32_t size() const { return m_size; }
    T& operator[](uint32_t i) { return m_data[i]; }
    const T& operator[](uint32_t i) const { return m_data[i]; }

    // 0 frees the block. False, with the list unchanged, when there is no
    // memory for the new size.
    bool resize(uint32_t n)
    {
        if (n == m_size)
            return true;
        if (n == 0) {
            std::free(m_data);
            m_data = nullptr;
            m_size = 0;
            return true;
        }
        void* grown = std::realloc(m_data, size_t(n) * sizeof(T));
        if (!grown)
            return false;
        m_data = static_cast<T*>(grown);
        if (n > m_size)
            std::memset(static_cast<void*>(m_data + m_size), 0, size_t(n - m_size) * sizeof(T));
        m_size = n;
        return true;
    }

private:
    T* m_data = nullptr;
    uint32_t m_size = 0;
};
