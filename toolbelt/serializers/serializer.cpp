/*
 * Supplies the stream's defaults and passes typed output to Serialize() only when not loading.
 */
#include "serializer.h"

Serializer::~Serializer() = default;

int Serializer::DataPending()
{
    return 0;
}

void Serializer::outputBytes(const void* data, uint32_t size)
{
    if (!IsLoading())
        Serialize(data, size);
}
