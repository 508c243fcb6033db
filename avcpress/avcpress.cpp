/*
 * Drives one x264 encoder through function pointers looked up in a library that is loaded at run
 * time. The constructor loads and binds; initialize then fills m_param, opens the encoder and
 * builds the stream header, after which encode and flush both go through runEncoder, which packs
 * x264's NAL units into m_frameBytes. What a caller receives points into m_frameBytes and
 * m_avcHeader, so it holds at most until the next encoded picture or close(). After close() the
 * same object can be initialised again, as the bound functions remain.
 */
#include "avcpress.h"

#include "avcconfigrecord.h"
#include "avcpresstuning.h"
#include "logger.h"
#include "nalpacker.h"
#include "nalunits.h"
#include "scopedthreadname.h"
#include "unicode.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstring>
#include <string_view>

namespace {

// The open function carries the build number in its name.
constexpr const char* kEncoderOpenName = "x264_encoder_open_164";

// The buffer a packed access unit starts with; it grows when a larger one comes.
size_t initialFrameBytes(int width, int height)
{
    return static_cast<size_t>(width) * static_cast<size_t>(height) / avcpress::tuning::kPixelsPerPackedByte;
}

// x264's warnings and errors (refused parameters above all) go to our log.
__attribute__((format(printf, 3, 0))) void logFromX264(void*, int level, const char* format, va_list args)
{
    // x264's levels rise with verbosity: error is 0, warning 1, info 2 and debug 3, so a higher
    // number means a less serious message.
    if (level > X264_LOG_WARNING)
        return;
    std::string text = formatLogText(format, args);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    Logger::instance().logText(level == X264_LOG_WARNING ? LogLevelWarning : LogLevelError, "Avcpress x264: " + text);
}

// x264's settings as x264 spells them, from the SEI of its headers (which
// the publisher leaves out of the stream): what a live really encodes with.
void logX264Settings(const nalunits::NalView& sei)
{
    const std::string_view unit(reinterpret_cast<const char*>(sei.data), sei.size);
    const size_t from = unit.find("options: ");
    if (from == std::string_view::npos)
        return;
    // The SEI has a length but no promised terminator. Without a NUL, find gives npos, and substr
    // cuts the oversized count down to what is left of the unit.
    const std::string_view settings = unit.substr(from, unit.find('\0', from) - from);
    logInfo("Avcpress::initialize x264 %.*s", static_cast<int>(settings.size()), settings.data());
}

// The altered search path: our own folder first.
constexpr unsigned kLoadFlags = 8;

template <class Function>
bool bindEntryPoint(const CDLLHelper& library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(library.GetProcAddress(name));
    if (!function)
        logError("Avcpress::Avcpress x264 entry point missing name=%s", name);
    return function != nullptr;
}

} // namespace

Avcpress::Avcpress(const std::string& libraryFile)
{
    logInfo("Avcpress::Avcpress x264 dll path=%s", libraryFile.c_str());
    if (!m_library.LoadDllEx(kxplat::utf8ToWide(libraryFile), kLoadFlags)) {
        // dlerror clears the pending message as it returns it and may give null, so it is called
        // once and kept. Returning here leaves every entry point null, which isUsable() reports.
        const char* reason = ::dlerror();
        logError("Avcpress::Avcpress cannot load the x264 library path=%s error=%s", libraryFile.c_str(),
                 reason ? reason : "unknown");
        return;
    }
    bindEntryPoints();
}

Avcpress::~Avcpress()
{
    close();
}

bool Avcpress::bindEntryPoints()
{
    // Every name is tried, so that the log lists all that are missing.
    bool bound = bindEntryPoint(m_library, "x264_param_default_preset", m_paramDefaultPreset);
    bound &= bindEntryPoint(m_library, "x264_param_apply_profile", m_paramApplyProfile);
    bound &= bindEntryPoint(m_library, kEncoderOpenName, m_encoderOpen);
    bound &= bindEntryPoint(m_library, "x264_encoder_close", m_encoderClose);
    bound &= bindEntryPoint(m_library, "x264_encoder_encode", m_encoderEncode);
    bound &= bindEntryPoint(m_library, "x264_encoder_reconfig", m_encoderReconfig);
    bound &= bindEntryPoint(m_library, "x264_encoder_headers", m_encoderHeaders);
    bound &= bindEntryPoint(m_library, "x264_encoder_delayed_frames", m_encoderDelayedFrames);
    return bound;
}

bool Avcpress::isUsable() const
{
    return m_paramDefaultPreset && m_paramApplyProfile && m_encoderOpen && m_encoderClose && m_encoderEncode &&
           m_encoderReconfig && m_encoderHeaders && m_encoderDelayedFrames;
}

// The order matters: the preset overwrites the whole parameter record, so our settings come after
// it, and the profile comes last because it limits what the others chose. Only then is the encoder
// opened and asked for its headers. A failure on the way leaves no encoder open.
bool Avcpress::initialize(int fps, int width, int height, int quality, const char* preset, const VuiColour& vui,
                          int bitrateKbps, int vbvBufferKbps, bool cbr)
{
    logInfo("Avcpress::initialize");
    if (!isUsable() || m_initialised)
        return isOpen();
    // Set before the steps that can fail: a failed attempt also needs close() before the next one,
    // and until then a repeated call just answers isOpen().
    m_initialised = true;
    m_preset = preset;
    m_profile = avcpress::tuning::kProfile;
    m_cbr = cbr;

    std::memset(&m_param, 0, sizeof m_param);
    if (m_paramDefaultPreset(&m_param, m_preset.c_str(), nullptr) < 0) {
        logError("Avcpress::initialize x264 refused the preset preset=%s", m_preset.c_str());
        return false;
    }
    m_param.b_deterministic = 0;
    m_param.rc.i_vbv_max_bitrate = bitrateKbps;
    m_param.rc.i_vbv_buffer_size = vbvBufferKbps;
    m_param.i_width = width;
    m_param.i_height = height;
    m_param.vui.b_fullrange = vui.fullRange;
    m_param.vui.i_colorprim = vui.colourPrimaries;
    m_param.vui.i_transfer = vui.transfer;
    m_param.vui.i_colmatrix = vui.matrix;
    // For 1920x1080 this gives 4: 2073600 pixels at 524288 a thread round up to 4, which is also
    // the lower bound, so the number of cores makes no difference there.
    m_param.i_threads = avcpress::tuning::x264ThreadCount(width, height);
    m_param.b_sliced_threads = 1;
    m_param.i_sync_lookahead = avcpress::tuning::kSyncLookaheadFrames;
    m_param.rc.i_lookahead = avcpress::tuning::kRateControlLookaheadFrames;
    m_param.rc.b_mb_tree = 1;
    m_param.i_bframe = avcpress::tuning::kBFrames;
    m_param.i_keyint_min = fps * avcpress::tuning::kKeyIntervalSeconds;
    m_param.i_keyint_max = fps * avcpress::tuning::kKeyIntervalSeconds;
    m_param.i_fps_num = static_cast<uint32_t>(fps);
    m_param.i_fps_den = 1;
    m_param.i_timebase_num = 1;
    m_param.i_timebase_den = 1000;
    m_param.b_vfr_input = 0;
    m_param.pf_log = logFromX264;
    m_param.i_log_level = X264_LOG_WARNING;
    m_param.i_csp = X264_CSP_I420;
    if (cbr) {
        // An average bitrate equal to the VBV's top rate holds x264 to a constant rate; b_filler
        // pads the stream when the pictures need fewer bits than that.
        m_param.rc.i_rc_method = X264_RC_ABR;
        m_param.rc.i_bitrate = bitrateKbps;
        m_param.rc.b_filler = 1;
        m_param.rc.f_rf_constant = 0;
    } else {
        m_param.rc.i_rc_method = X264_RC_CRF;
        // A higher quality gives a lower rate factor and so more bits: 8 gives 24, 10 gives 22.
        // The VBV limits set above still apply.
        m_param.rc.f_rf_constant = static_cast<float>(10 - quality + 22);
    }
    if (m_paramApplyProfile(&m_param, m_profile.c_str()) < 0) {
        logError("Avcpress::initialize x264 refused the profile profile=%s", m_profile.c_str());
        return false;
    }

    {
        const ScopedThreadName encoderThreads(avcpress::tuning::kEncoderThreadName);
        m_encoder = m_encoderOpen(&m_param);
    }
    if (!m_encoder) {
        logError("Avcpress::initialize x264 refused to open width=%d height=%d fps=%d bitrateKbps=%d", width, height,
                 fps, bitrateKbps);
        return false;
    }
    std::memset(&m_outPicture, 0, sizeof m_outPicture);
    m_forceIdr = true;
    m_frameBytes.resize(initialFrameBytes(width, height));
    if (!buildAvcHeader()) {
        logError("Avcpress::initialize no usable SPS and PPS from x264");
        m_encoderClose(m_encoder);
        m_encoder = nullptr;
        return false;
    }
    logInfo("Avcpress::initialize encoder open width=%d height=%d fps=%d bitrateKbps=%d threads=%d rateControl=%s",
            width, height, fps, bitrateKbps, m_param.i_threads, cbr ? "cbr" : "crf");
    return true;
}

// Writes to the picture's type, so in must not be null; flush() calls runEncoder directly instead.
// A Delayed result also settles a key frame request, since x264 has by then taken the picture with
// its IDR type.
Avcpress::EncodeResult Avcpress::encode(x264_picture_t* in, EncodedFrameInfo& out)
{
    if (!m_encoder)
        return EncodeResult::Failed;
    const bool forcingIdr = m_forceIdr;
    if (forcingIdr)
        in->i_type = X264_TYPE_IDR;
    const EncodeResult result = runEncoder(in, out);
    // The caller's picture goes back as it came: the forced type must not stick.
    in->i_type = X264_TYPE_AUTO;
    if (result != EncodeResult::Failed && forcingIdr)
        m_forceIdr = false;  // a failed one stays pending
    return result;
}

int Avcpress::delayedFrames() const
{
    return m_encoder ? m_encoderDelayedFrames(m_encoder) : 0;
}

Avcpress::EncodeResult Avcpress::flush(EncodedFrameInfo& out)
{
    if (!m_encoder || delayedFrames() <= 0)
        return EncodeResult::Failed;
    return runEncoder(nullptr, out);
}

// x264 lends its NAL units only until its next call, so they are packed into our own buffer before
// returning. out is filled for Encoded and left as it was otherwise.
Avcpress::EncodeResult Avcpress::runEncoder(x264_picture_t* in, EncodedFrameInfo& out)
{
    x264_nal_t* nals = nullptr;
    int count = 0;
    if (m_encoderEncode(m_encoder, &nals, &count, in, &m_outPicture) < 0)
        return EncodeResult::Failed;
    if (count <= 0)
        return EncodeResult::Delayed;

    const size_t needed = NalPacker::capacityNeeded(nals, count);
    // The buffer grows but does not shrink before close(). The resize may move it, so out.data is
    // taken afterwards.
    if (needed > m_frameBytes.size()) {
        logInfo("Avcpress::encode frame buffer grown bytes=%zu", needed);
        m_frameBytes.resize(needed);
    }
    const PackedNals packed = NalPacker::pack(nals, count, m_frameBytes.data(), m_frameBytes.size());
    if (packed.sizeBytes == 0)
        return EncodeResult::Delayed;
    out.avcHeader = &m_avcHeader;
    out.data = m_frameBytes.data();
    out.len = static_cast<unsigned int>(packed.sizeBytes);
    // Just the low 32 bits are kept: 4294967296 + 5 becomes 5, and a negative dts such as -66
    // becomes 4294967230.
    out.pts = static_cast<unsigned int>(static_cast<uint64_t>(m_outPicture.i_pts));
    out.dts = static_cast<unsigned int>(static_cast<uint64_t>(m_outPicture.i_dts));
    out.keyFrame = packed.keyFrame;
    out.priority = packed.priority;
    return EncodeResult::Encoded;
}

// Asks the open encoder for its headers and keeps the first SPS and the first PPS that follows it.
// If either is missing, its view stays empty, the record comes out empty and the result is false.
bool Avcpress::buildAvcHeader()
{
    x264_nal_t* nals = nullptr;
    int count = 0;
    if (m_encoderHeaders(m_encoder, &nals, &count) < 0)
        return false;
    nalunits::NalView sps;
    nalunits::NalView pps;
    for (int i = 0; i < count; ++i) {
        if (nals[i].i_payload <= 0)
            continue;
        const nalunits::NalView nal =
            nalunits::stripStartCode(nals[i].p_payload, static_cast<size_t>(nals[i].i_payload));
        if (nal.empty())
            continue;
        if (nal.type() == nalunits::kSps && sps.empty())
            sps = nal;
        else if (nal.type() == nalunits::kPps && !sps.empty() && pps.empty())
            pps = nal;
        else if (nal.type() == nalunits::kSei)
            logX264Settings(nal);
    }
    m_avcHeader = buildAvcConfigRecord(sps, pps);
    return !m_avcHeader.empty();
}

// x264 takes a full parameter record here, so m_param is edited in place and passed whole. The
// copy made first is put back on refusal. The VBV buffer follows the bitrate: 4000 kbit/s gets
// 4000 kbit, one second.
bool Avcpress::reconfigure(int fps, int bitrateKbps)
{
    const x264_param_t previous = m_param;
    m_param.i_fps_num = static_cast<uint32_t>(fps);
    if (bitrateKbps != -1) {
        m_param.rc.i_vbv_max_bitrate = bitrateKbps;
        m_param.rc.i_vbv_buffer_size = bitrateKbps;
        if (m_cbr)
            m_param.rc.i_bitrate = bitrateKbps;
    }
    if (!m_encoder)
        return true;
    if (m_encoderReconfig(m_encoder, &m_param) < 0) {
        m_param = previous;
        logError("Avcpress::reconfigure x264 refused fps=%d bitrateKbps=%d", fps, bitrateKbps);
        return false;
    }
    return true;
}

void Avcpress::close()
{
    // Tests m_initialised and not m_encoder: after a failed initialize there may be no encoder,
    // yet the flag and the buffer still have to be reset.
    if (!m_initialised)
        return;
    if (m_encoder) {
        m_encoderClose(m_encoder);
        m_encoder = nullptr;
    }
    // The swap gives the memory back, which clear() would keep as capacity. Pointers handed out in
    // EncodedFrameInfo end here.
    std::vector<uint8_t>().swap(m_frameBytes);
    m_avcHeader.clear();
    m_initialised = false;
}
