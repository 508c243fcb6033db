#pragma once
// An abstract binary stream. Values are written as their raw in-memory bytes:
// little-endian, no type tags, no length prefixes, no alignment.

#include "serializeroutputs.h"
#include "toolbelt_global.h"

#include <cstdint>

class TOOLBELT_EXPORT Serializer : public SerializerOutputs<Serializer> {
public:
    // Seek origins.
    enum Origin : uint32_t { FromBegin = 0, FromCurrent = 1, FromEnd = 2 };

    virtual ~Serializer();
    // Non-zero for a reader; the output operations of a reader write nothing.
    virtual int IsLoading() = 0;
    virtual void Serialize(const void* data, uint32_t size) = 0;
    // Returns the new position.
    virtual uint64_t Seek(int64_t offset, uint32_t origin) = 0;
    virtual uint64_t GetPos() const = 0;
    virtual int DataPending();

private:
    friend class SerializerOutputs<Serializer>;
    void outputBytes(const void* data, uint32_t size);
};
