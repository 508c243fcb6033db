/*
 * Turns camera pictures in packed, YUY2 or planar layouts into packed pixels of a wanted size,
 * through swscale entry points loaded at run time. A setup call comes first and stores sizes,
 * strides and formats in m_setup; the matching convert call then reads them for each picture. The
 * swscale context is kept while the settings stay equal. YUY2 that becomes BGRA at the same size
 * goes to libyuv instead, marked by m_straight, and no context exists then.
 */
#include "camerapixelconverter.h"

#include "logger.h"
#include "unicode.h"

#include <libyuv/convert_argb.h>

#include <dlfcn.h>

namespace {

// Every swscale call takes four planes, whatever the format uses.
constexpr int kPlanes = 4;
// swscale's unit for brightness 0, contrast 1 and saturation 1.
constexpr int kUnity = 1 << 16;

// The format a deprecated full-range "J" format stands for, or the format itself.
AVPixelFormat limitedTwinOf(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

} // namespace

// An unknown code becomes AV_PIX_FMT_NONE, which setup() refuses before it reaches swscale.
AVPixelFormat CameraPixelConverter::pixelFormatOf(int code)
{
    switch (code) {
    case kCodeRgb24:
        return AV_PIX_FMT_RGB24;
    case kCodeBgr24:
        return AV_PIX_FMT_BGR24;
    case kCodeBgra:
    case kCodeBgraAlias:
        return AV_PIX_FMT_BGRA;
    case kCodeRgba:
        return AV_PIX_FMT_RGBA;
    case kCodeRgb565le:
        return AV_PIX_FMT_RGB565LE;
    case kCodeRgb555be:
        return AV_PIX_FMT_RGB555BE;
    default:
        return AV_PIX_FMT_NONE;
    }
}

// Decides whether a context may be reused, so a new Setup field belongs here too. The strides
// count although the context does not depend on them: setup() stores new values only after a
// mismatch, and the convert calls read the strides from there.
bool CameraPixelConverter::Setup::operator==(const Setup& other) const
{
    return srcWidth == other.srcWidth && srcHeight == other.srcHeight && dstWidth == other.dstWidth &&
           dstHeight == other.dstHeight && srcStride == other.srcStride && dstStride == other.dstStride &&
           srcFormat == other.srcFormat && dstFormat == other.dstFormat && flags == other.flags &&
           fullRangeSource == other.fullRangeSource;
}

CameraPixelConverter::CameraPixelConverter(const std::string& libraryName)
{
    load(libraryName);
}

CameraPixelConverter::~CameraPixelConverter()
{
    unload();
}

void CameraPixelConverter::load(const std::string& libraryName)
{
    if (m_library.IsValidDll())
        return;
    if (!m_library.LoadDllEx(kxplat::utf8ToWide(libraryName), 0)) {
        // Read before anything else runs, since another dl call could replace or clear the
        // message.
        const char* reason = ::dlerror();
        logError("CameraPixelConverter::load cannot load the scaling library, library = %s, error = %s",
                 libraryName.c_str(), reason ? reason : "unknown");
        return;
    }
    m_freeContext = reinterpret_cast<decltype(m_freeContext)>(m_library.GetProcAddress("sws_freeContext"));
    m_getContext = reinterpret_cast<decltype(m_getContext)>(m_library.GetProcAddress("sws_getContext"));
    m_scale = reinterpret_cast<decltype(m_scale)>(m_library.GetProcAddress("sws_scale"));
    // These three are indispensable, so a library lacking one is unloaded again. The two colour
    // functions below are optional; setupPlanar() checks for them.
    if (!m_freeContext || !m_getContext || !m_scale) {
        logError("CameraPixelConverter::load entry points missing, library = %s", libraryName.c_str());
        unload();
        return;
    }
    m_setColorspaceDetails = reinterpret_cast<decltype(m_setColorspaceDetails)>(
        m_library.GetProcAddress("sws_setColorspaceDetails"));
    m_getCoefficients = reinterpret_cast<decltype(m_getCoefficients)>(m_library.GetProcAddress("sws_getCoefficients"));
}

void CameraPixelConverter::unload()
{
    // Must come first: it calls through m_freeContext, which needs both the pointer and the
    // library still in place.
    freeContext();
    m_freeContext = nullptr;
    m_getContext = nullptr;
    m_scale = nullptr;
    m_setColorspaceDetails = nullptr;
    m_getCoefficients = nullptr;
    m_library.FreeDll();
    m_setup = Setup();
}

bool CameraPixelConverter::setup(const Setup& wanted)
{
    // A failed or straight setup leaves no context, so the same settings are then tried afresh
    // instead of being taken as ready.
    if (m_context && wanted == m_setup)
        return true;
    freeContext();
    // Stored even if the build below fails; the null context is what makes scale() refuse until a
    // setup succeeds.
    m_setup = wanted;
    m_straight = false;
    if (!isLoaded() || wanted.srcFormat == AV_PIX_FMT_NONE || wanted.dstFormat == AV_PIX_FMT_NONE)
        return false;
    m_context = m_getContext(wanted.srcWidth, wanted.srcHeight, wanted.srcFormat, wanted.dstWidth,
                             wanted.dstHeight, wanted.dstFormat, wanted.flags, nullptr, nullptr, nullptr);
    if (!m_context) {
        logError("CameraPixelConverter::setup sws_getContext failed, src = %dx%d, dst = %dx%d, srcFormat = %d, "
                 "dstFormat = %d",
                 wanted.srcWidth, wanted.srcHeight, wanted.dstWidth, wanted.dstHeight, int(wanted.srcFormat),
                 int(wanted.dstFormat));
        return false;
    }
    // Only setupPlanar() sets this flag, after checking both colour functions, so the pointers
    // need no test here.
    if (wanted.fullRangeSource) {
        const int* coefficients = m_getCoefficients(SWS_CS_DEFAULT);
        // The 1 declares the source full range: luma 0 is black and 255 white, where limited range
        // would put them at 16 and 235.
        m_setColorspaceDetails(m_context, coefficients, 1, coefficients, 0, 0, kUnity, kUnity);
    }
    ++m_contextBuilds;
    return true;
}

bool CameraPixelConverter::setupPacked(int srcW, int srcH, int dstW, int dstH, int srcStride, int dstStride,
                                       int srcCode, int dstCode)
{
    // Point sampling where nothing is scaled: the pixels pass unchanged.
    const int flags = (srcW == dstW && srcH == dstH) ? SWS_POINT : SWS_BICUBIC;
    return setup({srcW, srcH, dstW, dstH, srcStride, dstStride, pixelFormatOf(srcCode), pixelFormatOf(dstCode),
                  flags});
}

bool CameraPixelConverter::setupYuy2(int srcW, int srcH, int dstW, int dstH, int dstStride, int dstCode)
{
    // YUY2 packs two pixels into four bytes, so a row 640 pixels wide takes 1280 bytes; the same
    // row in BGRA takes 2560.
    const Setup wanted{srcW, srcH, dstW, dstH, srcW * 2, dstStride, AV_PIX_FMT_YUYV422, pixelFormatOf(dstCode),
                       SWS_BICUBIC};
    // libyuv's ARGB is B, G, R, A in memory: our BGRA. Nothing to scale, so
    // no filter to choose; the colours are swscale's default, BT.601 limited.
    const bool straight = srcW == dstW && srcH == dstH && srcW > 0 && srcH > 0 &&
                          wanted.dstFormat == AV_PIX_FMT_BGRA && dstStride >= dstW * 4;
    if (!straight)
        return setup(wanted);
    // Drops any earlier context and also clears m_straight, so the flag has to be set after this
    // call.
    freeContext();
    m_setup = wanted;
    // Like every path, only with the library there (nothing converts without it).
    m_straight = isLoaded();
    return m_straight;
}

bool CameraPixelConverter::setupPlanar(int srcW, int srcH, AVPixelFormat srcFormat, bool fullRange, int dstW,
                                       int dstH, int dstStride, int dstCode)
{
    // The source stride stays 0 because convertPlanar() receives one stride per plane with each
    // picture.
    Setup wanted{srcW, srcH, dstW, dstH, 0, dstStride, srcFormat, pixelFormatOf(dstCode), SWS_BICUBIC};
    // The range is told apart from the format where swscale can be told.
    const AVPixelFormat twin = limitedTwinOf(srcFormat);
    // A "J" format implies full range even when fullRange is false: YUVJ420P becomes YUV420P plus
    // the flag. Plain YUV420P without fullRange passes unchanged.
    if (m_setColorspaceDetails && m_getCoefficients && (fullRange || twin != srcFormat)) {
        wanted.srcFormat = twin;
        wanted.fullRangeSource = true;
    }
    return setup(wanted);
}

bool CameraPixelConverter::scale(const uint8_t* const planes[kPlanes], const int strides[kPlanes], uint8_t* dst)
{
    if (!m_context || !dst)
        return false;
    uint8_t* const dstPlanes[kPlanes] = {dst, nullptr, nullptr, nullptr};
    const int dstStrides[kPlanes] = {m_setup.dstStride, 0, 0, 0};
    // The whole picture goes in as one slice from row 0. sws_scale returns the number of rows
    // written, so zero or a negative value is a failure.
    return m_scale(m_context, planes, strides, 0, m_setup.srcHeight, dstPlanes, dstStrides) > 0;
}

bool CameraPixelConverter::convertPacked(const uint8_t* src, uint8_t* dst, bool flip)
{
    if (!src)
        return false;
    int stride = m_setup.srcStride;
    // Flipping starts at the last row and walks backwards. With a stride of 1920 and 480 rows, src
    // moves 1920 x 479 = 919680 bytes and the stride becomes -1920.
    if (flip && m_setup.srcHeight > 0) {
        src += ptrdiff_t(stride) * (m_setup.srcHeight - 1);
        stride = -stride;
    }
    const uint8_t* const planes[kPlanes] = {src, nullptr, nullptr, nullptr};
    const int strides[kPlanes] = {stride, 0, 0, 0};
    return scale(planes, strides, dst);
}

bool CameraPixelConverter::convertYuy2(const uint8_t* src, uint8_t* dst)
{
    if (!src)
        return false;
    // libyuv reports success as 0, unlike sws_scale with its positive row count.
    if (m_straight) {
        return dst && libyuv::YUY2ToARGB(src, m_setup.srcStride, dst, m_setup.dstStride, m_setup.srcWidth,
                                         m_setup.srcHeight) == 0;
    }
    const uint8_t* const planes[kPlanes] = {src, nullptr, nullptr, nullptr};
    const int strides[kPlanes] = {m_setup.srcWidth * 2, 0, 0, 0};
    return scale(planes, strides, dst);
}

bool CameraPixelConverter::convertPlanar(const uint8_t* const planes[kPlanes], const int strides[kPlanes],
                                         uint8_t* dst)
{
    // Only the first plane is required here, as formats with fewer planes leave the others null.
    if (!planes || !planes[0])
        return false;
    return scale(planes, strides, dst);
}

// Leaves neither conversion path active, and may be called repeatedly. m_setup keeps its old
// values.
void CameraPixelConverter::freeContext()
{
    m_straight = false;
    if (m_context) {
        m_freeContext(m_context);
        m_context = nullptr;
    }
}
