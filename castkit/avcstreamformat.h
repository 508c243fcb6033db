#pragma once
// The picture size and frame rate that an H.264 stream header announces,
// read from the sequence parameter set of an AVCDecoderConfigurationRecord.
// The publisher's stream metadata is taken from here, so it always matches
// the frames that travel under that header.

#include "castkit_global.h"

#include <string_view>

struct AvcStreamFormat {
    int width = 0;
    int height = 0;
    int fps = 0;  // 0 when the header carries no timing information

    // False when the record is not a readable AVC configuration.
    CASTKIT_EXPORT static bool read(std::string_view record, AvcStreamFormat& format);
};
