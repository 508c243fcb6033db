/*
 * Polls the server's list of recordings until a lone file shows the same size above zero on two
 * polls.
 */
#include "liverecordings.h"

#include "qtwait.h"

#include <cstdint>
#include <filesystem>

std::string finishedRecording(testsupport::NginxRtmpServer& rtmp, const std::string& stream, int timeoutMs)
{
    std::string file;
    // Starting at 0 keeps the first poll from settling, as a size of 0 never counts.
    std::uintmax_t lastSize = 0;
    testsupport::waitFor(
        [&] {
            const auto files = rtmp.recordings(stream);
            if (files.size() != 1)
                return false;
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(files[0], error);
            const bool settled = !error && size > 0 && size == lastSize;
            lastSize = size;
            file = files[0];
            return settled;
        },
        timeoutMs);
    return file;
}
