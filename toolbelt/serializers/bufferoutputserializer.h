#pragma once
// Writes values into a List<uint8_t> that it grows as needed. A seek beyond
// the end leaves a gap that the next write fills with zeros.

#include "list.h"
#include "serializer.h"
#include "toolbelt_global.h"

#include <cstdint>

class TOOLBELT_EXPORT BufferOutputSerializer : public Serializer {
public:
    // Non-zero `append` writes behind the list's bytes; zero empties the list.
    BufferOutputSerializer(List<uint8_t>& list, int append);

    int IsLoading() override { return 0; }
    void Serialize(const void* data, uint32_t size) override;
    uint64_t Seek(int64_t offset, uint32_t origin) override;
    uint64_t GetPos() const override { return m_pos; }
    int DataPending() override { return 0; }

private:
    List<uint8_t>& m_list;
    uint32_t m_pos;
};
