#pragma once
// The once-a-minute frame-rate log. One count runs for the whole module and
// is never reset, so the minute runs on across captures.

#include <cstdint>
#include <string>

class FpsPritfLogHelper {
public:
    // Counts one frame under the tag; writes the average of the last minute
    // once it is over. The first call only starts the minute.
    static void _updatePublishFPS(const std::wstring& name);

    // The same on an explicit millisecond clock (32 bits, wrapping).
    static void updateAt(const std::wstring& name, uint32_t nowMs);
};
