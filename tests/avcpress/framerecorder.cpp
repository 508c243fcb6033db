/*
 * Stores a copy of each emitted frame in a list guarded by a mutex, so frames may arrive on one
 * thread while another reads them. frames() returns a snapshot that later frames do not alter.
 * nalUnits() cuts a stored access unit at its length prefixes, and nalTypes() builds on it.
 */
#include "framerecorder.h"

namespace avtest {

FrameRecorder::FrameRecorder(KxVelvane::IAvcpress& encoder)
{
    encoder.sigEncodedFrame.connect(this, &FrameRecorder::onEncodedFrame);
}

FrameRecorder::~FrameRecorder()
{
    // Members are destroyed before the base class, so the signal has to be cut here, while the
    // list and mutex still exist.
    disconnect_all();
}

void FrameRecorder::onEncodedFrame(const std::string& header, unsigned char* data, unsigned int len,
                                   unsigned int pts, unsigned int dts, bool keyFrame, int priority)
{
    // Built before the lock is taken, so copying the bytes does not hold up readers. The explicit
    // length keeps zero bytes in the data.
    RecordedFrame frame {header, std::string(reinterpret_cast<const char*>(data), len), pts, dts, keyFrame, priority};
    std::lock_guard<std::mutex> guard(m_lock);
    m_frames.push_back(std::move(frame));
}

std::vector<RecordedFrame> FrameRecorder::frames() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_frames;
}

size_t FrameRecorder::count() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_frames.size();
}

void FrameRecorder::clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_frames.clear();
}

std::vector<std::string> nalUnits(const std::string& accessUnit)
{
    std::vector<std::string> units;
    size_t at = 0;
    while (at < accessUnit.size()) {
        // The smallest unit is four length bytes plus one header byte, which is also why
        // nalTypes() can read unit[0] unchecked.
        if (accessUnit.size() - at < 5)
            return {};
        const auto* p = reinterpret_cast<const unsigned char*>(accessUnit.data() + at);
        const size_t length = (size_t(p[0]) << 24) | (size_t(p[1]) << 16) | (size_t(p[2]) << 8) | p[3];
        // The check above leaves at least five bytes, so this subtraction cannot wrap. One bad
        // length discards the units already collected.
        if (length == 0 || length > accessUnit.size() - at - 4)
            return {};
        units.push_back(accessUnit.substr(at + 4, length));
        at += 4 + length;
    }
    return units;
}

std::vector<int> nalTypes(const std::string& accessUnit)
{
    std::vector<int> types;
    for (const std::string& unit : nalUnits(accessUnit))
        types.push_back(static_cast<unsigned char>(unit[0]) & 0x1F);
    return types;
}

} // namespace avtest
