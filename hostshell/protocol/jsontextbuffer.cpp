/*
 * Keeps a growing byte text on the C heap, NUL-terminated after each successful append. Capacity
 * leaves out the terminator, so blocks are allocated one byte larger, and the text is freed here
 * or handed to the caller by detaching.
 */
#include "jsontextbuffer.h"

#include <cstdlib>
#include <cstring>

namespace {

// Room added past what an append needs; the buffer also at least doubles,
// so that a large reply is not copied over and over while it grows.
constexpr size_t kGrowSlackBytes = 5;

bool reserve(JsonTextBuffer& buffer, size_t needed)
{
    if (needed <= buffer.capacity)
        return true;
    // With capacity 8, needing 10 gives 15, raised to 16 by doubling; needing 100 gives 105.
    size_t capacity = needed + kGrowSlackBytes;
    if (capacity < buffer.capacity * 2)
        capacity = buffer.capacity * 2;
    // The result goes into its own variable because a failed realloc leaves the old block valid
    // and still owned by the buffer.
    char* grown = static_cast<char*>(std::realloc(buffer.text, capacity + 1));
    if (!grown)
        return false;
    buffer.text = grown;
    buffer.capacity = capacity;
    return true;
}

} // namespace

bool jsonBufferInit(JsonTextBuffer& buffer, size_t capacity)
{
    buffer.text = static_cast<char*>(std::malloc(capacity + 1));
    buffer.length = 0;
    buffer.capacity = buffer.text ? capacity : 0;
    if (!buffer.text)
        return false;
    buffer.text[0] = '\0';
    return true;
}

// `bytes` must not point into the buffer itself, since growing may move the block.
bool jsonBufferAppend(JsonTextBuffer& buffer, const char* bytes, size_t length)
{
    if (!reserve(buffer, buffer.length + length))
        return false;
    // A null `bytes` is allowed with length 0, and memcpy must not be given one.
    if (length)
        std::memcpy(buffer.text + buffer.length, bytes, length);
    buffer.length += length;
    buffer.text[buffer.length] = '\0';
    return true;
}

bool jsonBufferAppendChar(JsonTextBuffer& buffer, char c)
{
    return jsonBufferAppend(buffer, &c, 1);
}

char* jsonBufferDetach(JsonTextBuffer& buffer)
{
    char* text = buffer.text;
    if (text) {
        // If shrinking fails, the larger block is still valid and is handed over instead.
        if (char* shrunk = static_cast<char*>(std::realloc(text, buffer.length + 1)))
            text = shrunk;
    }
    buffer = JsonTextBuffer();
    return text;
}

void jsonBufferFree(JsonTextBuffer& buffer)
{
    std::free(buffer.text);
    buffer = JsonTextBuffer();
}
