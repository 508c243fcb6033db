/*
 * Stands between the engine's frames and the x264 binding. A frame passes acceptFrame, convert and
 * encodePicture in that order, and flushFrame fetches what x264 still holds once the input ends.
 * The settings are plain members that openEncoder reads; of them, only a new bitrate reaches a
 * running encoder, while a new frame rate is noted and carried out later by reopenForFrameRate.
 * Refused frames are counted by reason, and closing the encoder logs and clears the counts.
 */
#include "avcpressmodule.h"

#include "logger.h"

#include <libyuv/convert.h>

#include <climits>
#include <cstring>

namespace {

// Matches the conversion: libyuv's ARGBToI420 is BT.601 limited range at
// every size. The RGB side is the desktop's sRGB.
constexpr VuiColour kStreamColour {0, 1 /* BT.709 primaries */, 13 /* IEC 61966-2-1 */, 6 /* SMPTE 170M */};

template <class Function>
Function resolvePictureFunction(const Avcpress& binding, const char* name)
{
    auto function = reinterpret_cast<Function>(binding.resolve(name));
    if (!function)
        logError("AvcpressModule::AvcpressModule x264 entry point missing name=%s", name);
    return function;
}

// There is no default label, so a compiler can warn when a result is added to the enum; Failed
// leaves the switch and takes the final return.
AvcpressModule::EncodeStatus statusOf(Avcpress::EncodeResult result)
{
    switch (result) {
    case Avcpress::EncodeResult::Encoded:
        return AvcpressModule::EncodeStatus::Encoded;
    case Avcpress::EncodeResult::Delayed:
        return AvcpressModule::EncodeStatus::Queued;
    case Avcpress::EncodeResult::Failed:
        break;
    }
    return AvcpressModule::EncodeStatus::Dropped;
}

} // namespace

AvcpressModule::AvcpressModule(const std::string& x264LibraryFile)
    : m_binding(std::make_unique<Avcpress>(x264LibraryFile))
{
    if (!m_binding->isUsable())
        return;
    m_pictureInit = resolvePictureFunction<PictureInitFunc>(*m_binding, "x264_picture_init");
}

AvcpressModule::~AvcpressModule()
{
    closeEncoder();
}

bool AvcpressModule::isUsable() const
{
    return m_binding->isUsable() && m_pictureInit;
}

void AvcpressModule::setParam(const KxVelvane::EncoderParam& param)
{
    m_width = param.width;
    m_height = param.height;
    m_fps = param.fps;
    m_bitrateKbps = param.bitrateKbps;
    m_paramFlag = param.flag;
}

// Closes first because Avcpress::initialize does its work only once per close. A pending reopen is
// cleared too, as this open already uses the new m_fps, and the timestamps start afresh for the
// new encoder.
bool AvcpressModule::openEncoder()
{
    closeEncoder();
    m_reopenPending = false;
    m_anyPts = false;
    if (!isUsable())
        return false;
    if (m_width <= 0 || m_height <= 0 || m_fps <= 0 || m_bitrateKbps <= 0) {
        logError("AvcpressModule::openEncoder unusable settings width=%d height=%d fps=%d bitrateKbps=%d", m_width,
                 m_height, m_fps, m_bitrateKbps);
        return false;
    }
    logInfo("AvcpressModule::openEncoder width=%d height=%d fps=%d bitrateKbps=%d", m_width, m_height, m_fps,
            m_bitrateKbps);
    // The bitrate is passed twice, as the VBV's top rate and as its size: at 6000 the buffer holds
    // 6000 kbit, one second of stream.
    if (!m_binding->initialize(m_fps, m_width, m_height, avcpress::tuning::kQuality, avcpress::tuning::kPreset,
                               kStreamColour, m_bitrateKbps, m_bitrateKbps, m_cbr))
        return false;
    m_open = true;
    return true;
}

void AvcpressModule::closeEncoder()
{
    logDropCounts();
    m_binding->close();
    m_open = false;
}

bool AvcpressModule::onVideoSizeChanged(int width, int height)
{
    if (width == m_width && height == m_height && isOpen())
        return true;
    logInfo("AvcpressModule::onVideoSizeChanged width=%u height=%u", static_cast<unsigned>(width),
            static_cast<unsigned>(height));
    m_width = width;
    m_height = height;
    return openEncoder();
}

bool AvcpressModule::resetEncoderParam(int fps, int bitrateKbps)
{
    if (fps == m_fps && bitrateKbps == m_bitrateKbps)
        return true;
    if (fps <= 0 || bitrateKbps <= 0) {
        logError("AvcpressModule::resetEncoderParam unusable values fps=%d bitRate=%d", fps, bitrateKbps);
        return false;
    }
    logInfo("AvcpressModule::resetEncoderParam fps=%d bitRate=%d", fps, bitrateKbps);
    // While a reopen is pending, the saved fallback values are left alone: going from 30 to 60 and
    // then to 50 before a frame comes, m_fpsBeforeReopen stays 30, the rate the encoder was opened
    // with.
    if (!isOpen() || m_reopenPending) {
        // Taken by the next open.
        m_fps = fps;
        m_bitrateKbps = bitrateKbps;
        return true;
    }
    if (fps != m_fps) {
        // x264 keeps the frame rate it was opened with (a reconfiguration
        // leaves it alone) and spends bitrate / frame rate on each picture,
        // so a new frame rate needs a new encoder. It is opened on the frame
        // path, where no frame is lent out.
        logInfo("AvcpressModule::resetEncoderParam the encoder reopens at the next frame for the new frame rate");
        m_fpsBeforeReopen = m_fps;
        m_bitrateBeforeReopenKbps = m_bitrateKbps;
        m_reopenPending = true;
        m_fps = fps;
        m_bitrateKbps = bitrateKbps;
        return true;
    }
    // fps equals m_fps here, so just the bitrate changes. It is stored after x264 took it, so a
    // refusal leaves the old value.
    if (!m_binding->reconfigure(fps, bitrateKbps))
        return false;
    m_bitrateKbps = bitrateKbps;
    return true;
}

// If the new rate cannot be opened, the saved rate and bitrate are put back and opened instead.
// Should that fail as well, isOpen() is false and acceptFrame drops the frames that follow.
void AvcpressModule::reopenForFrameRate()
{
    m_reopenPending = false;
    if (openEncoder())
        return;
    logError("AvcpressModule::encodeFrame the encoder refused fps=%d, going on with fps=%d", m_fps,
             m_fpsBeforeReopen);
    m_fps = m_fpsBeforeReopen;
    m_bitrateKbps = m_bitrateBeforeReopenKbps;
    openEncoder();
}

void AvcpressModule::forceKeyFrame()
{
    m_binding->forceKeyFrame();
}

bool AvcpressModule::countDrop(DropReason reason)
{
    return m_dropCounts[reason]++ == 0;
}

void AvcpressModule::logDropCounts()
{
    const auto& n = m_dropCounts;
    if (n[DropNotOpen] + n[DropWrongSize] + n[DropBadBuffer] + n[DropReopened] + n[DropEncodeFailed] == 0)
        return;
    logWarning("AvcpressModule::closeEncoder frames dropped notOpen=%u wrongSize=%u badBuffer=%u reopened=%u "
               "encodeFailed=%u",
               n[DropNotOpen], n[DropWrongSize], n[DropBadBuffer], n[DropReopened], n[DropEncodeFailed]);
    // Zeroed so that after the next open the first drop of each kind is logged again.
    m_dropCounts.fill(0);
}

bool AvcpressModule::hasDelayedFrames() const
{
    return isOpen() && m_binding->delayedFrames() > 0;
}

AvcpressModule::EncodeStatus AvcpressModule::flushFrame(EncodedFrameInfo& out)
{
    if (!isOpen())
        return EncodeStatus::Dropped;
    return statusOf(m_binding->flush(out));
}

bool AvcpressModule::acceptFrame(const unsigned char* bgra, unsigned int bytesPerLine, KxVelvane::KXSize size)
{
    if (!isOpen()) {
        if (countDrop(DropNotOpen))
            logWarning("AvcpressModule::encodeFrame frames dropped: no open encoder");
        return false;
    }
    // The size comes as float and has to match exactly: 1280.5 against an encoder width of 1280 is
    // refused.
    if (size.width != static_cast<float>(m_width) || size.height != static_cast<float>(m_height)) {
        if (countDrop(DropWrongSize))
            logWarning("AvcpressModule::encodeFrame frames dropped: size %gx%g, encoder %dx%d",
                       static_cast<double>(size.width), static_cast<double>(size.height), m_width, m_height);
        return false;
    }
    const unsigned int rowBytes = static_cast<unsigned int>(m_width) * 4;
    // Rows may be padded but not shorter than their pixels: 1920 pixels need 7680 bytes. The upper
    // limit is there because convert casts bytesPerLine to int for libyuv.
    if (!bgra || bytesPerLine < rowBytes || bytesPerLine > INT_MAX) {
        if (countDrop(DropBadBuffer))
            logError("AvcpressModule::encodeFrame frames dropped: bad pixel buffer bytesPerLine=%u", bytesPerLine);
        return false;
    }
    return true;
}

// Uses no member, so it does not depend on the encoder's state. The planes, strides and size in
// frame must be set before the call, as libyuv writes straight into them.
void AvcpressModule::convert(const unsigned char* bgra, unsigned int bytesPerLine, I420Frame& frame)
{
    libyuv::ARGBToI420(bgra, static_cast<int>(bytesPerLine), frame.planes[0], frame.strides[0], frame.planes[1],
                       frame.strides[1], frame.planes[2], frame.strides[2], frame.width, frame.height);
}

AvcpressModule::EncodeStatus AvcpressModule::encodePicture(const I420Frame& frame, EncodedFrameInfo& out)
{
    // Checked when it came in; the encoder may have been reopened since.
    if (!isOpen() || frame.width != m_width || frame.height != m_height) {
        if (countDrop(DropReopened))
            logWarning("AvcpressModule::encodeFrame frames dropped: picture %dx%d, encoder %dx%d", frame.width,
                       frame.height, m_width, m_height);
        return EncodeStatus::Dropped;
    }
    if (frame.keyFrame)
        forceKeyFrame();

    x264_picture_t picture;
    // Gives the fields not filled below x264's defaults. The planes still belong to frame, so
    // there is nothing to release when picture goes out of scope.
    m_pictureInit(&picture);
    picture.img.i_csp = X264_CSP_I420;
    picture.img.i_plane = 3;
    for (int plane = 0; plane < 3; ++plane) {
        // x264 only reads the planes: it copies the picture in.
        picture.img.plane[plane] = const_cast<uint8_t*>(frame.planes[plane]);
        picture.img.i_stride[plane] = frame.strides[plane];
    }
    auto pts = static_cast<int64_t>(frame.timestampMs);
    // Readings of 100, 100 and 99 are encoded as 100, 101 and 102. The first picture after an open
    // has no predecessor, so m_anyPts lets its time through unchanged.
    if (m_anyPts && pts <= m_lastPts)
        pts = m_lastPts + 1;
    m_lastPts = pts;
    m_anyPts = true;
    picture.i_pts = pts;

    const EncodeStatus status = statusOf(m_binding->encode(&picture, out));
    if (status != EncodeStatus::Dropped)
        return status;
    if (countDrop(DropEncodeFailed))
        logError("AvcpressModule::encodeFrame x264 failed to encode a frame pts=%lld", static_cast<long long>(pts));
    return EncodeStatus::Dropped;
}
