#pragma once
// The typed output operations shared by the serializers: each writes the
// value's raw in-memory bytes (little-endian, no tags, no padding) through
// Derived::outputBytes and returns the serializer. Values of one width share
// one implementation.

#include <cstdint>

template <class Derived>
class SerializerOutputs {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "values are written in memory order");
    static_assert(sizeof(float) == 4 && sizeof(double) == 8, "fixed field widths");

public:
    Derived& OutputByte(uint8_t v) { return put(v); }
    Derived& OutputChar(char v) { return put(static_cast<uint8_t>(v)); }
    Derived& OutputWord(uint16_t v) { return put(v); }
    Derived& OutputShort(int16_t v) { return put(static_cast<uint16_t>(v)); }
    Derived& OutputDword(uint32_t v) { return put(v); }
    Derived& OutputLong(int32_t v) { return put(static_cast<uint32_t>(v)); }
    Derived& OutputFloat(float v) { return putRaw(&v, sizeof v); }
    Derived& OutputQword(uint64_t v) { return put(v); }
    Derived& OutputInt64(int64_t v) { return put(static_cast<uint64_t>(v)); }
    Derived& OutputDouble(double v) { return putRaw(&v, sizeof v); }

protected:
    ~SerializerOutputs() = default;

private:
    template <class U>
    Derived& put(U v)
    {
        return putRaw(&v, sizeof v);
    }
    Derived& putRaw(const void* p, uint32_t n)
    {
        auto& self = static_cast<Derived&>(*this);
        self.outputBytes(p, n);
        return self;
    }
};
