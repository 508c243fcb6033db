#pragma once
// Camera samples to 32-bit pixels of the display size, through libswscale,
// which is loaded at run time. One scaling context is kept and rebuilt only
// when a size, a stride, a format or the path changes. YUYV samples that
// need no scaling into BGRA (the camera's usual case) take libyuv's straight
// conversion instead, with the same BT.601 limited-range colours at a
// fraction of the cost; they need no context.
//
// Without the library (or a context swscale refused) nothing is converted:
// every convert call returns false and leaves the destination untouched.

#include "cdllhelper.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <string>

class CameraPixelConverter {
public:
    static constexpr const char* kDefaultLibrary = "libswscale.so.6";

    // Format codes of the engine. Codes 4 and 5 name the formats the old
    // swscale numbering gave the values 44 and 45.
    enum FormatCode {
        kCodeRgb24 = 0,
        kCodeBgr24 = 1,
        kCodeBgra = 2,
        kCodeRgba = 3,
        kCodeRgb565le = 4,
        kCodeRgb555be = 5,
        kCodeBgraAlias = 6,
    };
    // The pixel format a code stands for; AV_PIX_FMT_NONE for any other value.
    static AVPixelFormat pixelFormatOf(int code);

    explicit CameraPixelConverter(const std::string& libraryName = kDefaultLibrary);
    ~CameraPixelConverter();
    CameraPixelConverter(const CameraPixelConverter&) = delete;
    CameraPixelConverter& operator=(const CameraPixelConverter&) = delete;

    bool isLoaded() const { return m_scale != nullptr; }

    // Each set-up returns whether a context is ready afterwards.
    // Packed 24-bit (or any one-plane) source with `srcStride` bytes a row.
    bool setupPacked(int srcW, int srcH, int dstW, int dstH, int srcStride, int dstStride, int srcCode,
                     int dstCode);
    // YUYV 4:2:2 source, srcW x 2 bytes a row.
    bool setupYuy2(int srcW, int srcH, int dstW, int dstH, int dstStride, int dstCode);
    // A planar source (a decoded picture), strides given with each frame.
    // `fullRange`: the source uses all of 0..255, as JPEG pictures do (the
    // old "J" formats say so by themselves).
    bool setupPlanar(int srcW, int srcH, AVPixelFormat srcFormat, bool fullRange, int dstW, int dstH, int dstStride,
                     int dstCode);

    // With `flip` the source is read from its last row up, so a bottom-up
    // picture comes out top-down.
    bool convertPacked(const uint8_t* src, uint8_t* dst, bool flip);
    bool convertYuy2(const uint8_t* src, uint8_t* dst);
    bool convertPlanar(const uint8_t* const planes[4], const int strides[4], uint8_t* dst);

    void freeContext();

    // How many contexts were built so far: a repeated set-up keeps its context.
    int contextBuilds() const { return m_contextBuilds; }

private:
    // Everything a context depends on.
    struct Setup {
        int srcWidth = 0;
        int srcHeight = 0;
        int dstWidth = 0;
        int dstHeight = 0;
        int srcStride = 0;
        int dstStride = 0;
        AVPixelFormat srcFormat = AV_PIX_FMT_NONE;
        AVPixelFormat dstFormat = AV_PIX_FMT_NONE;
        int flags = 0;
        bool fullRangeSource = false;

        bool operator==(const Setup& other) const;
    };

    void load(const std::string& libraryName);
    void unload();
    bool setup(const Setup& wanted);
    bool scale(const uint8_t* const planes[4], const int strides[4], uint8_t* dst);

    decltype(&::sws_freeContext) m_freeContext = nullptr;
    decltype(&::sws_getContext) m_getContext = nullptr;
    decltype(&::sws_scale) m_scale = nullptr;
    // For full-range sources only; without them the old "J" formats serve.
    decltype(&::sws_setColorspaceDetails) m_setColorspaceDetails = nullptr;
    decltype(&::sws_getCoefficients) m_getCoefficients = nullptr;
    CDLLHelper m_library;
    SwsContext* m_context = nullptr;
    Setup m_setup;
    bool m_straight = false;  // YUYV to BGRA at the same size: libyuv, no context
    int m_contextBuilds = 0;
};
