#pragma once
// A growable NUL-terminated byte text, used while reading tokens and while
// writing a document.

#include <cstddef>

struct JsonTextBuffer {
    char* text = nullptr;
    size_t length = 0;
    size_t capacity = 0;
};

// Starts an empty text with room for `capacity` bytes and the terminator.
bool jsonBufferInit(JsonTextBuffer& buffer, size_t capacity);
// Appends bytes; false when out of memory (the text is then unchanged).
bool jsonBufferAppend(JsonTextBuffer& buffer, const char* bytes, size_t length);
bool jsonBufferAppendChar(JsonTextBuffer& buffer, char c);
inline void jsonBufferClear(JsonTextBuffer& buffer)
{
    buffer.length = 0;
    if (buffer.text)
        buffer.text[0] = '\0';
}
// Hands the text over (shrunk to its length and the terminator) and leaves
// the buffer empty; the caller frees it with free().
char* jsonBufferDetach(JsonTextBuffer& buffer);
void jsonBufferFree(JsonTextBuffer& buffer);
