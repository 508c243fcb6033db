#pragma once
// What the x264 binding hands out for one encoded picture. Everything points
// into the binding's buffers and stays valid until its next encode or close.

#include <string>

struct EncodedFrameInfo {
    const std::string* avcHeader = nullptr;  // the encoder's stream header
    unsigned char* data = nullptr;           // NAL units behind 4-byte big-endian lengths
    unsigned int len = 0;                    // bytes at data
    unsigned int pts = 0;                    // low 32 bits of the picture's pts, ms
    unsigned int dts = 0;                    // low 32 bits of its dts, ms
    bool keyFrame = false;                   // holds an IDR slice
    int priority = 0;                        // highest nal_ref_idc of its slices
};
