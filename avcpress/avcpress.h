#pragma once
// The x264 binding: loads the x264 library at run time, opens and
// reconfigures one encoder, packs each encoded picture for the publisher and
// keeps the stream header of the open encoder.

#include "cdllhelper.h"
#include "encodedframeinfo.h"

#include "x264api.h"

#include <string>
#include <vector>

// The colour description written into the SPS's VUI.
struct VuiColour {
    int fullRange = 0;
    int colourPrimaries = 2;  // 2: unspecified
    int transfer = 2;
    int matrix = 2;
};

class Avcpress {
public:
    enum class EncodeResult { Failed, Delayed, Encoded };

    // Loads `libraryFile` and binds the encoder's entry points by name.
    explicit Avcpress(const std::string& libraryFile);
    ~Avcpress();
    Avcpress(const Avcpress&) = delete;
    Avcpress& operator=(const Avcpress&) = delete;

    // The library is loaded and every entry point was found.
    bool isUsable() const;
    // Another entry point of the same library, or null.
    CDLLHelper::ProcAddress resolve(const char* name) const { return m_library.GetProcAddress(name); }

    // Fills the parameters and opens the encoder; once per close. True when
    // an encoder is open afterwards.
    bool initialize(int fps, int width, int height, int quality, const char* preset, const VuiColour& vui,
                    int bitrateKbps, int vbvBufferKbps, bool cbr);
    bool isOpen() const { return m_encoder != nullptr; }

    // Encodes one picture. Encoded: out holds the packed access unit.
    // Delayed: x264 holds pictures back (lookahead, B-frames).
    EncodeResult encode(x264_picture_t* in, EncodedFrameInfo& out);
    // After the last picture: how many x264 still holds, and the next of
    // them (Delayed when this call put none out).
    int delayedFrames() const;
    EncodeResult flush(EncodedFrameInfo& out);

    // New frame rate and bitrate (-1: keep) for the running encoder. False
    // when x264 refused them; the old ones then stay.
    bool reconfigure(int fps, int bitrateKbps);
    // The next picture handed to encode() is typed IDR.
    void forceKeyFrame() { m_forceIdr = true; }
    void close();

private:
    bool bindEntryPoints();
    bool buildAvcHeader();
    // One call of x264's encode (a null picture takes a delayed one out).
    EncodeResult runEncoder(x264_picture_t* in, EncodedFrameInfo& out);

    using ParamDefaultPresetFunc = decltype(&::x264_param_default_preset);
    using ParamApplyProfileFunc = decltype(&::x264_param_apply_profile);
    using EncoderOpenFunc = decltype(&::x264_encoder_open);
    using EncoderCloseFunc = decltype(&::x264_encoder_close);
    using EncoderEncodeFunc = decltype(&::x264_encoder_encode);
    using EncoderReconfigFunc = decltype(&::x264_encoder_reconfig);
    using EncoderHeadersFunc = decltype(&::x264_encoder_headers);
    using EncoderDelayedFramesFunc = decltype(&::x264_encoder_delayed_frames);

    CDLLHelper m_library;
    ParamDefaultPresetFunc m_paramDefaultPreset = nullptr;
    ParamApplyProfileFunc m_paramApplyProfile = nullptr;
    EncoderOpenFunc m_encoderOpen = nullptr;
    EncoderCloseFunc m_encoderClose = nullptr;
    EncoderEncodeFunc m_encoderEncode = nullptr;
    EncoderReconfigFunc m_encoderReconfig = nullptr;
    EncoderHeadersFunc m_encoderHeaders = nullptr;
    EncoderDelayedFramesFunc m_encoderDelayedFrames = nullptr;

    x264_param_t m_param {};
    x264_t* m_encoder = nullptr;
    x264_picture_t m_outPicture {};
    bool m_forceIdr = false;
    std::vector<uint8_t> m_frameBytes;  // the packed access unit handed out
    std::string m_avcHeader;
    std::string m_preset;
    std::string m_profile;
    bool m_cbr = false;
    bool m_initialised = false;
};
