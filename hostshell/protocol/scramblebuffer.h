/*
 * Owns one block that must come from malloc or its relatives, since release() uses std::free;
 * copying is deleted because two owners would free it twice.
 */
#pragma once
// The output of the scrambler's buffer wrappers.

#include <cstdlib>

struct ScrambleBuffer {
    unsigned char* data = nullptr;
    int length = 0;

    ScrambleBuffer() = default;
    ~ScrambleBuffer() { release(); }
    ScrambleBuffer(const ScrambleBuffer&) = delete;
    ScrambleBuffer& operator=(const ScrambleBuffer&) = delete;

    void release()
    {
        std::free(data);
        data = nullptr;
        length = 0;
    }
};
