#pragma once
// Reads values from a block of memory it does not own.

#include "list.h"
#include "serializer.h"
#include "toolbelt_global.h"

#include <cstdint>

class TOOLBELT_EXPORT BufferInputSerializer : public Serializer {
public:
    BufferInputSerializer(const void* data, uint32_t size);
    explicit BufferInputSerializer(const List<uint8_t>& list);

    int IsLoading() override { return 1; }
    // A reader writes nothing.
    void Serialize(const void* data, uint32_t size) override;
    // Copies the next `size` bytes into `out` and moves on when that many
    // remain; otherwise reads nothing and returns false.
    int Serialize(void* out, uint32_t size);
    // Stops at the start and at the end of the data.
    uint64_t Seek(int64_t offset, uint32_t origin) override;
    uint64_t GetPos() const override { return m_pos; }
    int DataPending() override { return m_pos < m_size; }

private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_pos = 0;
};
